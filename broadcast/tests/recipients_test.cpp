/*
 * Tests recipient picking. It covers merging address text, the address dialogs (25200 for picking
 * from a book, 25201 for typing an address), the primary address of directory entries, how OnTo
 * chooses between the configured book, the contact grid (358) and the contact view (295), the hex
 * and folder helpers, the address check and address books read from files. memory_books serves
 * books by provider number from memory; its unreadable and store_problem fields make open or
 * read_contact_store fail on demand. recipients_fixture gives each test a scripted host over the
 * test services' strings and a book 2 of three entries. Each UI test first queues the dialogs and
 * messages it expects on the host, in the order they appear, then calls the code.
 */
#include "broadcast/contacts/address_books.h"
#include "broadcast/recipients/abook.h"
#include "broadcast/recipients/address_dialog.h"
#include "broadcast/recipients/contacts_dialog.h"
#include "broadcast/recipients/mapi_book.h"
#include "broadcast/recipients/recipient_selection.h"
#include "platform/testing/platform_probes.h"
#include "platform/testing/temporary_folder.h"
#include "platform/testing/test_services.h"
#include "platform/ui/testing/scripted_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace broadcast {
namespace {

using contacts::address_book;
using contacts::book_entry;
using platform::ui::DialogTemplates;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;
using namespace platform::prompts;

const DialogTemplates& templates()
{
    // Loaded once on first use and shared by all tests.
    static const DialogTemplates loaded = DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    return loaded;
}

// Books held in memory, by provider number.
class memory_books final : public contacts::book_provider {
public:
    // Entries of each book, by provider number.
    std::map<int, std::vector<book_entry>> books;
    std::map<int, std::string> unreadable; // opens, but reading fails with this reason
    std::vector<contacts::contact_folder> folders;
    std::vector<contacts::contact_card> cards;
    std::string store_problem; // the store's folders cannot be read, its book still opens

    // Provider 3 also counts as opening when only store folders are set, which lets the grid and
    // contact view run without a book 3.
    bool opens(int provider) override
    {
        return books.count(provider) || unreadable.count(provider) || (provider == 3 && !folders.empty());
    }
    std::unique_ptr<address_book> open(int provider, std::string& problem) const override
    {
        // unreadable is checked first, so it wins over a book with the same number.
        if (auto failing = unreadable.find(provider); failing != unreadable.end()) {
            problem = failing->second;
            return nullptr;
        }
        auto found = books.find(provider);
        if (found == books.end()) {
            // "none" is the reason OnTo reports when the configured book is missing.
            problem = "none";
            return nullptr;
        }
        // Each call builds a new address_book from the entries as they are at that moment.
        return std::make_unique<address_book>(found->second);
    }
    bool read_contact_store(std::vector<contacts::contact_folder>& folders_out,
        std::vector<contacts::contact_card>& cards_out, std::string& problem) const override
    {
        // An unreadable provider 3 is reported before store_problem when both are set.
        if (unreadable.count(3) || !store_problem.empty()) {
            problem = unreadable.count(3) ? unreadable.at(3) : store_problem;
            return false;
        }
        folders_out = folders;
        cards_out = cards;
        return true;
    }
};

// The given text goes into the File As field, which the grid's letter buttons filter on; folder_id
// ties the card to a store folder.
contacts::contact_card card(std::string folder, std::string name, std::string email, std::string given,
    std::string company = {})
{
    contacts::contact_fields fields;
    fields[contacts::full_name] = std::move(name);
    fields[contacts::email1] = std::move(email);
    fields[contacts::file_as] = std::move(given);
    fields[contacts::company] = std::move(company);
    contacts::contact_card made(std::move(fields));
    made.folder_id = std::move(folder);
    return made;
}

struct recipients_fixture : ::testing::Test {
    platform::testing::test_services test;
    // Built over the same strings as the tests' text() calls, so the expected messages match what
    // the code shows.
    ScriptedHost host {test.services.strings};
    memory_books books;

    recipients_fixture()
    {
        books.books[2] = {{"2/0", "Ann Able", "ann@ex.com"}, {"2/1", "Bob Baker", "bob@ex.com.au"},
            {"2/2", "Boris", "boris@ex.com"}};
    }
    std::string text(unsigned id) { return test.services.strings.text(id); }
};

TEST(MergeAddresses, WholeAddressesCaseIgnored)
{
    struct row {
        std::string text;
        std::vector<std::string> added;
        std::string merged;
    } rows[] = {
        {"", {"a@x", "b@y"}, "a@x; b@y"},
        {"a@x", {"A@X"}, "a@x"},
        {"bob@ex.com.au", {"bob@ex.com"}, "bob@ex.com.au; bob@ex.com"},
        {"x@y; a@x", {"a@x", "c@z", "c@z"}, "x@y; a@x; c@z"},
        {"abob@ex.com", {"bob@ex.com"}, "abob@ex.com; bob@ex.com"},
    };
    for (auto& r : rows) {
        merge_addresses(r.text, r.added);
        EXPECT_EQ(r.text, r.merged);
    }
}

TEST_F(recipients_fixture, SelectNamesPrefillsPicksAndRebuildsTheText)
{
    // In 25200, 1001 is the typed filter, 1002 the book list and 1004 the chosen recipients; 1003
    // moves the selected book entries there. In this test, 1005 removes other@x, selected just
    // before, and 1006 opens 25201, whose typed address ends the list.
    host.expect_dialog(25200, [](DialogDriver& d) {
        // "ann@ex.com, other@x;; bob@ex.com.au " pre-fills three recipients, two from the book.
        EXPECT_EQ(d.current().item(1004).items,
            (std::vector<std::string> {"Ann Able <ann@ex.com>", "other@x", "Bob Baker <bob@ex.com.au>"}));
        EXPECT_EQ(d.current().item(1002).items.size(), 3u);
        d.type(1001, "bo");
        EXPECT_EQ(d.current().item(1002).items, (std::vector<std::string> {"Bob Baker <bob@ex.com.au>", "Boris <boris@ex.com>"}));
        d.select_items(1002, {0, 1});
        d.click(1003); // Bob is already there
        d.select_items(1004, {1});
        d.click(1005);
        d.click(1006);
        d.ok();
    });
    host.expect_dialog(25201, [](DialogDriver& d) {
        d.type(1001, "new@one.org");
        d.ok();
    });
    CAbook book(books);
    std::string addresses = "ann@ex.com, other@x;; bob@ex.com.au ";
    ASSERT_TRUE(book.SelectNames(host, templates(), 2, addresses));
    // Bob is not doubled, other@x is gone, and the result uses each entry's address joined with ";
    // ".
    EXPECT_EQ(addresses, "ann@ex.com; bob@ex.com.au; boris@ex.com; new@one.org");
}

TEST_F(recipients_fixture, AnEntryIsChosenByADoubleClickOrByTypingItsName)
{
    host.expect_dialog(25200, [](DialogDriver& d) {
        d.double_click(1002, "Boris <boris@ex.com>");
        EXPECT_EQ(d.current().item(1004).items, std::vector<std::string> {"Boris <boris@ex.com>"});
        // A typed name picks its first entry: "To ->" moves it without a click in the list.
        d.type(1001, "bo");
        EXPECT_EQ(d.current().item(1002).selected, std::vector<int> {0});
        d.click(1003);
        // A name matching no entry selects nothing, so "To ->" adds nothing and the list keeps its
        // two entries.
        d.type(1001, "nobody");
        d.click(1003);
        EXPECT_EQ(d.current().item(1004).items, (std::vector<std::string> {"Boris <boris@ex.com>", "Bob Baker <bob@ex.com.au>"}));
        d.ok();
    });
    CAbook book(books);
    std::string addresses;
    ASSERT_TRUE(book.SelectNames(host, templates(), 2, addresses));
    EXPECT_EQ(addresses, "boris@ex.com; bob@ex.com.au");
}

TEST_F(recipients_fixture, OkRefusesWhatIsNeitherEntryNorAddressAndCancelKeepsTheText)
{
    host.expect_dialog(25200, [&](DialogDriver& d) {
        // The text typed in 25201 joins the list as it stands. ok then refuses it, keeps the
        // dialog open with that entry selected, and shows message 25120 naming it.
        d.click(1006);
        d.ok();
        EXPECT_FALSE(d.current().ended());
        EXPECT_EQ(d.current().selected_items(1004), std::vector<int> {1});
        d.cancel();
    });
    host.expect_dialog(25201, [](DialogDriver& d) {
        d.type(1001, "not an address");
        d.ok();
    });
    host.expect_message(platform::ui::format_message(text(25120), {"not an address"}), MB_OK | MB_ICONEXCLAMATION, IDOK);
    CAbook book(books);
    std::string addresses = "ann@ex.com";
    EXPECT_FALSE(book.SelectNames(host, templates(), 2, addresses));
    // A cancelled dialog returns false and leaves the caller's text unchanged.
    EXPECT_EQ(addresses, "ann@ex.com");
}

TEST_F(recipients_fixture, OkRefusesABookEntryWhoseAddressIsNoAddress)
{
    // The entry's address field holds two addresses, so it is neither a book entry with one
    // address nor a plain address.
    books.books[2].push_back({"2/3", "Two In One", "p@ex.com, q@ex.com"});
    host.expect_dialog(25200, [&](DialogDriver& d) {
        d.type(1001, "Two");
        d.select_items(1002, {0});
        d.click(1003);
        d.ok();
        EXPECT_FALSE(d.current().ended());
        EXPECT_EQ(d.current().selected_items(1004), std::vector<int> {1});
        d.cancel();
    });
    host.expect_message(platform::ui::format_message(text(25120), {"p@ex.com, q@ex.com"}), MB_OK | MB_ICONEXCLAMATION, IDOK);
    CAbook book(books);
    std::string addresses = "ann@ex.com";
    EXPECT_FALSE(book.SelectNames(host, templates(), 2, addresses));
    EXPECT_EQ(addresses, "ann@ex.com");
}

TEST_F(recipients_fixture, DirectoryUsersGiveTheirPrimaryAddress)
{
    // These entries have no email of their own, only prefixed addresses. The one after "SMTP:" in
    // capitals is taken, with its spaces trimmed, while "smtp:" ones are passed over, so "3/1"
    // gives nothing.
    books.books[3] = {{"3/0", "Dir User", "", "EX", {"smtp:second@corp", "X400:c=us", "SMTP: primary@corp "}},
        {"3/1", "Nobody", "", "EX", {"smtp:only@corp"}}};
    CAbook book(books);
    ASSERT_TRUE(book.Open(3));
    std::string text;
    EXPECT_TRUE(book.EmailFromEntryId("3/0", text));
    EXPECT_FALSE(book.EmailFromEntryId("3/1", text));
    EXPECT_FALSE(book.EmailFromEntryId("3/9", text));
    // The failed lookups leave text as the first lookup set it.
    EXPECT_EQ(text, "primary@corp");
}

TEST_F(recipients_fixture, OnToUsesTheConfiguredBookOrTheFirstThatOpens)
{
    // Configured provider 3 with the enhanced view on; 3 has no book or folders yet, so it does
    // not open.
    recipient_services services {host, templates(), books, 3, true};
    host.expect_dialog(25200, [](DialogDriver& d) {
        d.select_items(1002, {0});
        d.click(1003);
        d.ok();
    });
    std::string addresses;
    ASSERT_TRUE(OnTo(services, addresses)); // 3 does not open: the personal book (2) is used
    EXPECT_EQ(addresses, "ann@ex.com");

    // The contact store opens but cannot be read: the grid says so once, and the address
    // dialog, which reads the same store, is not tried.
    books.unreadable[3] = "contacts.vcf: not a regular file";
    host.expect_message(text(25123), MB_OK | MB_ICONEXCLAMATION, IDOK);
    EXPECT_FALSE(OnTo(services, addresses));
    services.enhanced_view = false;
    host.expect_message(platform::ui::format_message(text(25121), {"contacts.vcf: not a regular file"}),
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    // With the enhanced view off, the address dialog's open of book 3 fails, and message 25121
    // carries the reason.
    EXPECT_FALSE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "ann@ex.com");

    // No book opens at all (the book set up is missing): the one set up says why.
    books.books.clear();
    books.unreadable.clear();
    // With no book open, the reason is the configured book's "none".
    host.expect_message(platform::ui::format_message(text(25121), {"none"}), MB_OK | MB_ICONEXCLAMATION, IDOK);
    EXPECT_FALSE(OnTo(services, addresses));
    // Zero pending shows that every queued dialog and message was used.
    EXPECT_EQ(host.pending(), 0u);
}

TEST(ContactGrid, IndexButtonsShareTheAlphabet)
{
    // For 8 buttons, "all" and "123" are followed by six buttons holding 4 or 5 letters each, and
    // their concatenation is the alphabet in order.
    const auto labels = index_button_letters(8);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0], "all");
    EXPECT_EQ(labels[1], "123");
    std::string all;
    for (std::size_t i = 2; i < labels.size(); ++i) {
        EXPECT_TRUE(labels[i].size() == 4 || labels[i].size() == 5) << labels[i];
        all += labels[i];
    }
    EXPECT_EQ(all, "abcdefghijklmnopqrstuvwxyz");
    // Fewer than three buttons leave no room for letters, so none are made.
    for (int tiny : {2, 1, 0, -2})
        EXPECT_TRUE(index_button_letters(tiny).empty()) << tiny;
    // 38 letter buttons for 26 letters: the alphabet is still covered once in order, and at least
    // one button is empty.
    const auto many = index_button_letters(40); // more buttons than letters: some have none
    std::string covered;
    for (std::size_t i = 2; i < many.size(); ++i)
        covered += many[i];
    EXPECT_EQ(covered, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_NE(std::find(many.begin() + 2, many.end(), ""), many.end());
}

TEST(ContactGrid, HexIdentifiers)
{
    EXPECT_EQ(HexDigitValue('A'), -1);
    EXPECT_EQ(HexDigitValue('f'), 15);
    // "A1" reads as 10 * 16 + 1 = 161, while non-hex or empty text gives no value.
    EXPECT_EQ(HexToNumber("A1"), 161u);
    EXPECT_FALSE(HexToNumber("zz"));
    EXPECT_FALSE(HexToNumber(""));
    // Each byte becomes two lower-case hex digits: 'a' 61, '/' 2f, 'b' 62.
    EXPECT_EQ(hex_of("a/b"), "612f62");
}

TEST_F(recipients_fixture, ContactGridFiltersSortsAndPreselects)
{
    books.folders = {{"work", "Work", 0}, {"work/team", "  team", 1}};
    books.cards = {card("work", "Zed", "zed@x", "Zed", "Acme"), card("work", "Amy", "amy@x", "amy"),
        card("work/team", "Tom", "tom@x", "Tom"), card("work", "Nomail", "", "Nora")};
    CMAPIBook book(books);
    ASSERT_TRUE(book.init());
    std::vector<std::string> names, ids;
    std::vector<contacts::contact_card> cards;
    // Fills names and hex ids for the folders, and the cards, which the dialog then receives.
    ASSERT_TRUE(book.GetAllContacts(names, ids, cards));
    EXPECT_EQ(ids[0], hex_of("work"));
    // A field counts as used when some card fills it: Zed's company, but no card's job title.
    EXPECT_TRUE(book.used_field(contacts::company));
    EXPECT_FALSE(book.used_field(contacts::job_title));
    std::bitset<contacts::field_count> used;
    for (int i = 0; i < contacts::field_count; ++i)
        used[static_cast<std::size_t>(i)] = book.used_field(i);

    CContactsDialog2 dialog(templates(), host, cards, names, ids, used);
    dialog.SetInitial("amy@x; zed@x.org");
    host.expect_dialog(358, [&](DialogDriver& d) {
        auto& grid = d.current().item(1109);
        EXPECT_EQ(grid.declared.columns.size(), 4u); // name, address, company, File As
        EXPECT_EQ(grid.declared.columns[2].title, "Company Name");
        // The first folder, "work", shows Zed, Amy and Nomail; Tom is in the sub-folder.
        EXPECT_EQ(grid.rows.size(), 3u);       // the first folder
        EXPECT_EQ(grid.selected, std::vector<int> {1}); // amy@x, not zed@x
        EXPECT_EQ(d.current().item(1160).items, (std::vector<std::string> {"Work", "  team", "All contacts"}));
        d.select(1160, "All contacts");
        EXPECT_EQ(d.current().item(1109).rows.size(), 4u);
        // Clicking the same column again turns the sort order around: Amy, then Zed, then Amy
        // again.
        d.click_column(1109, 0);
        EXPECT_EQ(d.current().item(1109).row_text(0, 0), "Amy");
        d.click_column(1109, 0);
        EXPECT_EQ(d.current().item(1109).row_text(0, 0), "Zed");
        d.click_column(1109, 0);
        EXPECT_EQ(d.current().item(1109).row_text(0, 0), "Amy");
        // 300 high: 12 buttons, the letters a-z over ten of them.
        EXPECT_TRUE(d.current().has_item(23011));
        EXPECT_FALSE(d.current().has_item(23012));
        const std::string first_letters = d.current().item(23002).text;
        EXPECT_EQ(first_letters, "ab");
        d.click(23002);
        // The "ab" button filters on the File As field's first letter and keeps only "amy".
        EXPECT_EQ(d.current().item(1109).rows.size(), 1u); // amy by "File As"
        d.click(23000);
        EXPECT_EQ(d.current().item(1109).rows.size(), 4u);
        d.resize(100, 100); // the minimum holds
        EXPECT_EQ(d.current().client_height(), 300);
        // Sorted by name, the rows are Amy, Nomail, Tom and Zed, so rows 0 and 3 give amy@x and
        // zed@x: two addresses.
        d.select_items(1109, {0, 3});
        d.ok();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.selected_addresses().size(), 2u);
}

TEST_F(recipients_fixture, EnhancedViewUsesTheGridAndFallsBackWhenTheStoreFails)
{
    books.books[3] = {{"3/0", "Ann Able", "ann@ex.com"}};
    books.folders = {{"f", "F", 0}};
    books.cards = {card("f", "Grid Person", "grid@x", "Grid")};
    recipient_services services {host, templates(), books, 3, true};
    // Book 3 opens and the store has folders, so OnTo shows the grid, and the pick is merged after
    // the text already there.
    host.expect_dialog(358, [](DialogDriver& d) {
        d.select_items(1109, {0});
        d.ok();
    });
    std::string addresses = "first@x";
    ASSERT_TRUE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "first@x; grid@x");

    // A grid cancelled leaves the field alone and opens no address dialog.
    host.expect_dialog(358, [](DialogDriver& d) { d.cancel(); });
    // Cancelling the grid still returns true.
    EXPECT_TRUE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "first@x; grid@x");
}

TEST(ContactView, SubFoldersFollowTheirFolderDepthFirst)
{
    const std::vector<contacts::contact_folder> store {{"a", "A", 0}, {"a/b", "  B", 1}, {"a/b/c", "    C", 2},
        {"a/d", "  D", 1}, {"e", "E", 0}, {"e/f", "  F", 1}};
    std::vector<std::string> names, ids;
    // From the given index it takes that folder and the following ones of greater depth, stopping
    // at the next folder of the same or lesser depth, and ids are hex_of the folder ids.
    GetSubFolders(store, 0, names, ids);
    EXPECT_EQ(names, (std::vector<std::string> {"A", "  B", "    C", "  D"}));
    EXPECT_EQ(ids, (std::vector<std::string> {hex_of("a"), hex_of("a/b"), hex_of("a/b/c"), hex_of("a/d")}));
    names.clear();
    ids.clear();
    // Results are appended across calls: index 1 gives B and C and stops at D, index 5 gives only
    // F, and an index past the end adds nothing.
    GetSubFolders(store, 1, names, ids);
    GetSubFolders(store, 5, names, ids);
    GetSubFolders(store, 6, names, ids); // past the end: nothing
    EXPECT_EQ(names, (std::vector<std::string> {"  B", "    C", "  F"}));
}

TEST(ContactView, TheMailClientsViewWhenItIsRegisteredElseTheGridOverTheStore)
{
    platform::testing::given_class_registry classes;
    // With no matching class registered, the enhanced flag alone picks own_grid or none, and a
    // null registry is read the same way.
    EXPECT_EQ(find_contacts_path(&classes, true), contacts_path::own_grid);
    EXPECT_EQ(find_contacts_path(&classes, false), contacts_path::none);
    EXPECT_EQ(find_contacts_path(nullptr, true), contacts_path::own_grid);
    classes.registered = {"Outlook.Application.9"};
    EXPECT_EQ(find_contacts_path(&classes, false), contacts_path::none);
    // Either of these two class names gives the contact view whatever the flag is; the lower
    // version above does not.
    for (const char* prog_id : {"Outlook.Application.10", "Outlook.Application.11"}) {
        classes.registered = {prog_id};
        EXPECT_EQ(find_contacts_path(&classes, true), contacts_path::contact_view) << prog_id;
        EXPECT_EQ(find_contacts_path(&classes, false), contacts_path::contact_view) << prog_id;
    }
}

TEST_F(recipients_fixture, TheContactViewPicksFromAChosenFolderAndMergesTheAddresses)
{
    books.folders = {{"work", "Work", 0}, {"work/team", "  team", 1}, {"home", "Home", 0}};
    books.cards = {card("work", "Zed", "zed@x", "Zed"), card("work/team", "Tom", "tom@x", "Tom"),
        card("home", "Mum", "mum@x", "Mum"), card("work/team", "Nomail", "", "Nora"),
        card("work/team", "Tia", "first@x", "Tia")};
    books.books[3] = {{"3/0", "Zed", "zed@x"}, {"3/1", "Tom", "tom@x"}, {"3/2", "Mum", "mum@x"},
        {"3/4", "Tia", "first@x"}};
    platform::testing::given_class_registry classes;
    classes.registered = {"Outlook.Application.11"};
    recipient_services services {host, templates(), books, 3, true, &classes};
    host.expect_dialog(295, [](DialogDriver& d) {
        auto& view = d.current().item(1231);
        EXPECT_EQ(d.current().item(1160).items, (std::vector<std::string> {"Work", "  team", "Home"}));
        // The view first shows the first folder, which holds only Zed.
        EXPECT_EQ(view.rows.size(), 1u); // the first folder: Zed
        EXPECT_EQ(view.row_text(0, 0), "Zed");
        d.select(1160, "  team");
        ASSERT_EQ(view.rows.size(), 3u);
        EXPECT_EQ(view.row_text(0, 1), "tom@x");
        // The Part's layout, at the minimum size.
        d.resize(100, 100);
        EXPECT_EQ(d.current().client_width(), 360);
        // At the minimum width of 360, the view leaves a margin of 28 and item 1 sits 170 from the
        // right.
        EXPECT_EQ(view.place.width, 360 - 28);
        EXPECT_EQ(d.current().item(1).place.x, 360 - 170);
        // Of Tom, Nomail and Tia, only tom@x is added: Nomail has no address and Tia's first@x is
        // already in the text.
        d.select_items(1231, {0, 1, 2});
        d.ok();
    });
    std::string addresses = "first@x";
    ASSERT_TRUE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "first@x; tom@x");

    // A cancelled view leaves the text alone and opens no address dialog.
    host.expect_dialog(295, [](DialogDriver& d) { d.cancel(); });
    EXPECT_TRUE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "first@x; tom@x");
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(recipients_fixture, AContactViewWhoseStoreDoesNotOpenSaysSoThenTheAddressDialogRuns)
{
    books.books[3] = {{"3/0", "Ann Able", "ann@ex.com"}};
    books.folders = {{"f", "F", 0}};
    // The store's folders cannot be read, while book 3 still opens for the address dialog.
    books.store_problem = "contacts: no such folder";
    platform::testing::given_class_registry classes;
    classes.registered = {"Outlook.Application.10"};
    recipient_services services {host, templates(), books, 3, true, &classes};
    // Message 25124 comes first, then the address dialog over book 3.
    host.expect_message(text(25124), MB_OK | MB_ICONEXCLAMATION, IDOK);
    host.expect_dialog(25200, [](DialogDriver& d) {
        d.select_items(1002, {0});
        d.click(1003);
        d.ok();
    });
    std::string addresses;
    ASSERT_TRUE(OnTo(services, addresses));
    EXPECT_EQ(addresses, "ann@ex.com");
}

TEST(InternetAddresses, PlainAddressesOnly)
{
    for (const char* good : {"a@b", "first.last+tag@example.co.uk"})
        EXPECT_TRUE(is_internet_address(good)) << good;
    // One "@" with text on both sides and no spaces, angle brackets, semicolons, leading hyphen,
    // control characters or quotes.
    for (const char* bad : {"", "a", "@b", "a@", "a@b@c", "a b@c", "<a@b>", "a@b;c", "-a@b", "a\r@b", "\"a\"@b"})
        EXPECT_FALSE(is_internet_address(bad)) << bad;
}

void write_file(const std::filesystem::path& path, const std::string& text)
{
    // Creates the parent folders first and writes bytes as given.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileAddressBooks, ContactFoldersPersonalBooksAndSpecialFiles)
{
    platform::testing::temporary_folder root;
    const std::filesystem::path top = root.path() + "/contacts";
    write_file(top / "family" / "a.vcf", "BEGIN:VCARD\nFN:Mum\nEMAIL:mum@home\nEND:VCARD\n");
    write_file(top / "family" / "displayname", "Family\n");
    write_file(top / "family" / "cousins" / "c.vcf", "BEGIN:VCARD\nFN:Cy\nEMAIL:cy@x\nEND:VCARD\n");
    write_file(top / "mail" / "inner" / "d.vcf", "BEGIN:VCARD\nFN:Hidden\nEMAIL:hidden@x\nEND:VCARD\n");
    write_file(top / "work" / "Bo.VCF", "BEGIN:VCARD\nFN:Bo\nEMAIL:bo@work\nEND:VCARD\n");
    write_file(top / "work" / "Di.Vcf", "BEGIN:VCARD\nFN:Di\nEMAIL:di@work\nEND:VCARD\n");
    // A link back to the top folder inside family; the counts below show it adds no folders or
    // cards.
    std::filesystem::create_directory_symlink(top, top / "family" / "loop");
    // The personal book path is given first and the contacts folder second; the personal book does
    // not exist yet.
    contacts::file_address_books books({root.path() + "/personal.ldif", top.string()});

    std::vector<contacts::contact_folder> folders;
    std::vector<contacts::contact_card> cards;
    std::string problem;
    ASSERT_TRUE(books.read_contact_store(folders, cards, problem));
    // family's displayname file names it "Family", its sub-folder is indented two spaces with its
    // path as id, and neither mail nor its inner card is listed.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].name, "Family");
    EXPECT_EQ(folders[1].name, "  cousins");
    EXPECT_EQ(folders[1].id, "family/cousins");
    EXPECT_EQ(folders[2].name, "work");
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[1].folder_id, "family/cousins");
    // Files named ".VCF" are vCards as ".vcf" ones are.
    EXPECT_EQ(cards[2].first_email(), "bo@work");
    EXPECT_EQ(cards[3].first_email(), "di@work");
    EXPECT_TRUE(books.opens(3));
    // The contact view's entry ids name the same contacts in the store's book.
    auto store_book = books.open(3, problem);
    ASSERT_TRUE(store_book);
    // The store book's entry for index i gives the address of the i-th card.
    for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(store_book->entry(contacts::contact_store_entry_id(i))->email, cards[i].first_email());

    // Book 2 opens only once its file exists, and resolve finds an entry ignoring case.
    EXPECT_FALSE(books.opens(2));
    write_file(root.path() + "/personal.ldif", "dn: cn=P\ncn: P\nmail: p@x\n");
    ASSERT_TRUE(books.opens(2));
    auto personal = books.open(2, problem);
    ASSERT_TRUE(personal);
    ASSERT_EQ(personal->entries().size(), 1u);
    EXPECT_EQ(personal->resolve("P@X")->display_name, "P");

    std::filesystem::remove(root.path() + "/personal.ldif");
    // A FIFO at the personal book's path makes open fail and name the path in the problem.
    ASSERT_EQ(::mkfifo((root.path() + "/personal.ldif").c_str(), 0600), 0);
    EXPECT_FALSE(books.open(2, problem));
    EXPECT_EQ(problem, root.path() + "/personal.ldif: not a regular file");
}

}
}
