/*
 * Runs the "To" recipient picking: OnTo settles on an address book and then takes either the
 * contacts path or the book's own name selection. OnBnClickedContacts opens the contact store
 * through CMAPIBook and, by what the class registry shows, runs the mail client's contact view or
 * the program's grid. Both end by merging the picked addresses into the text with merge_addresses.
 * Folder ids travel as hex, so the dialogs' folder filters compare like with like.
 */
#include "broadcast/recipients/recipient_selection.h"

#include "broadcast/recipients/abook.h"
#include "broadcast/recipients/contacts_dialog.h"
#include "broadcast/recipients/mapi_book.h"
#include "broadcast/recipients/recipient_strings.h"
#include "broadcast/settings/submission_values.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "platform/com/com_error.h"

#include <algorithm>
#include <bitset>

namespace broadcast {

using namespace platform::prompts;

namespace {

// The contact view over the contact store's folders, each top folder with those below it.
bool pick_in_contact_view(recipient_services& services, CMAPIBook& book, std::string& addresses)
{
    std::vector<contacts::contact_folder> folders;
    std::vector<contacts::contact_card> cards;
    std::string problem;
    if (!services.books.read_contact_store(folders, cards, problem)) {
        TRACE_LOG("CBroadcastSettings::OnBnClickedContacts() -- %s\n", problem.c_str());
        services.host.message_box(IDS_CANNOT_OPEN_CONTACT_VIEW, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::vector<std::string> names, ids;
    // Only top folders start a run; GetSubFolders then adds each one with everything below it, so
    // each subtree follows its top folder.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].level == 0)
            GetSubFolders(folders, i, names, ids);
    }
    // The cards' folder ids get the same hex as the ids from GetSubFolders, or the view's folder
    // filter would match nothing.
    for (auto& card : cards)
        card.folder_id = hex_of(card.folder_id);
    CContactsDialog dialog(services.dialogs, services.host, cards, names, ids);
    if (dialog.DoModal() != IDOK)
        return true;
    std::vector<std::string> chosen;
    for (const auto& id : dialog.selected_ids())
        chosen.push_back(book.GetEmailByEntryID(id));
    merge_addresses(addresses, chosen);
    return true;
}

// The program's own grid over every folder of the contact store.
bool pick_in_grid(recipient_services& services, CMAPIBook& book, std::string& addresses)
{
    // Cleared first so that the grid's columns are the fields of this read alone.
    book.ClearUsedFields();
    std::vector<std::string> names, ids;
    std::vector<contacts::contact_card> cards;
    if (!book.GetAllContacts(names, ids, cards)) {
        services.host.message_box(IDS_CANNOT_READ_CONTACTS, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::bitset<contacts::field_count> used;
    for (int i = 0; i < contacts::field_count; ++i)
        used[static_cast<std::size_t>(i)] = book.used_field(i);
    CContactsDialog2 dialog(services.dialogs, services.host, cards, names, ids, used);
    dialog.SetInitial(addresses);
    if (dialog.DoModal() == IDOK)
        merge_addresses(addresses, dialog.selected_addresses());
    return true;
}

}

contacts_path find_contacts_path(platform::com::class_registry* classes, bool store_opens)
{
    if (classes
        && (classes->prog_id_registered("Outlook.Application.10") || classes->prog_id_registered("Outlook.Application.11")))
        return contacts_path::contact_view;
    // OnBnClickedContacts passes true, so from there the result is either the contact view or the
    // grid.
    return store_opens ? contacts_path::own_grid : contacts_path::none;
}

void GetSubFolders(const std::vector<contacts::contact_folder>& folders, std::size_t from,
    std::vector<std::string>& names, std::vector<std::string>& ids)
{
    if (from >= folders.size())
        return;
    const int level = folders[from].level;
    // The run stops at the first folder no deeper than the start: for levels 0, 1, 2, 1, 0 and
    // from 0, folders 0 to 3 are added.
    for (std::size_t i = from; i < folders.size() && (i == from || folders[i].level > level); ++i) {
        names.push_back(folders[i].name);
        ids.push_back(hex_of(folders[i].id));
    }
}

void merge_addresses(std::string& text, const std::vector<std::string>& addresses)
{
    std::vector<std::string> held;
    SplitAddresses(text, ", ;", held, true);
    for (auto& address : held)
        address = core::ascii_lowercase(address);
    for (const auto& address : addresses) {
        if (address.empty())
            continue;
        const std::string key = core::ascii_lowercase(address);
        if (std::find(held.begin(), held.end(), key) != held.end())
            continue;
        held.push_back(key);
        append_address(text, address);
    }
}

bool OnBnClickedContacts(recipient_services& services, std::string& addresses)
{
    TRACE_LOG("CBroadcastSettings::OnBnClickedContacts()\n");
    try {
        CMAPIBook book(services.books);
        if (!book.init()) {
            services.host.message_box(IDS_CANNOT_OPEN_CONTACTS, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        const auto path = find_contacts_path(services.classes, true);
        TRACE_LOG("Own Outlook View - %s\n", path == contacts_path::own_grid ? "yes" : "no");
        const bool ran = path == contacts_path::contact_view ? pick_in_contact_view(services, book, addresses)
                                                             : pick_in_grid(services, book, addresses);
        if (ran)
            TRACE_LOG("OnBnClickedContacts succesfully passed\n");
        return ran;
    } catch (const platform::ui::command_aborted&) {
        throw;
    } catch (const std::exception& e) {
        TRACE_LOG("CException caught %s\n", e.what());
        return false;
    }
}

bool OnTo(recipient_services& services, std::string& addresses)
{
    CAbook book(services.books);
    int provider = services.configured_provider;
    // A configured book that does not take is replaced by whatever DetectProvider finds, with 0
    // meaning none.
    if (provider == 0 || !book.TryProvider(provider))
        provider = book.DetectProvider();
    if (provider == 3 && services.enhanced_view) {
        if (OnBnClickedContacts(services, addresses))
            return true;
        // The grid has told the user when the store could not be read; the address dialog
        // reads the same store.
        if (!book.Open(provider))
            return false;
    }
    if (provider == 0) {
        // The book the user set up (else the personal book) says why it does not open.
        TRACE_LOG("CBroadcastSettings::OnTo() - no address book opens\n");
        provider = services.configured_provider == 3 ? 3 : 2;
    }
    // When the book will not open, its own problem text fills the message.
    if (!book.Open(provider)) {
        services.host.message_box(IDS_BOOK_UNREADABLE, platform::prompts::MB_OK | platform::prompts::MB_ICONEXCLAMATION,
            {book.problem()});
        return false;
    }
    return book.SelectNames(services.host, services.dialogs, provider, addresses);
}

}
