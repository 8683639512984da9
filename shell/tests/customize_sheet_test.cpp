/*
 * Tests the configuration-name check, the Additional page's display and enable rules, and the
 * customize property sheet. Each sheet test builds stores through sheet_fixture, marks one
 * configuration active and runs the sheet with a script that the host plays when the sheet's
 * dialog opens. Each nested dialog, message box or file prompt the script will trigger is queued
 * on the host before the click that raises it. The results checked are DoModal's return, the store
 * afterwards (often compared with a snapshot taken before) and the configuration handed back in
 * program_current.
 */
#include "config_fixture.h"
#include "platform/registry/file_store.h"
#include "shell/config/passwd_block.h"
#include "shell/customize/additional_rules.h"
#include "shell/customize/customize_sheet.h"

#include <gtest/gtest.h>
#include <set>

using namespace shell;
using namespace shell::testing;
using platform::registry::hive;
using platform::registry::status;
using platform::registry::value;
using platform::prompts::IDNO;
using platform::prompts::IDOK;
using platform::prompts::IDYES;
using platform::prompts::MB_ICONEXCLAMATION;
using platform::prompts::MB_ICONQUESTION;
using platform::prompts::MB_OK;
using platform::prompts::MB_YESNO;
using platform::ui::testing::DialogDriver;
namespace fs = std::filesystem;

namespace {

// General page
constexpr int combo = 1152, user_id = 1021, password = 1022, add_new = 1153, remove_button = 1154;
// Additional page
constexpr int smtp_native = 1150, smtp_mapi = 1151, http = 1152, smtp_server = 1011, timeout = 1153,
              secure = 1084, mapi_book = 1121, windows_book = 1122, existing_connection = 1155, dialup = 1158,
              dialup_settings = 1159, standard_view = 1207, enhanced_view = 1208, display_delay = 1349;
// Page indices as passed to switch_page and returned by active_index; control IDs above are per
// page, so equal numbers on different pages do not clash.
constexpr int general_page = 0, additional_page = 1, templates_page = 2;
// The dialog ID under which run registers the sheet's script with the host.
constexpr int sheet_id = 1159;

// Prompts are queued with these exact texts, so they must match what the sheet shows word for
// word.
const std::string exists_text = "The configuration with the same name already exists.";
const std::string invalid_text
    = "Configuration names cannot be empty, \".\" or \"..\", or contain \"\\\", \"/\" or control characters.";
const std::string delete_text = "Delete the current configuration?";

// Adds to config_fixture the dialog templates, the configuration the sheet gives back, and helpers
// to seed, run and read back configurations.
struct sheet_fixture : config_fixture {
    // The sheet and its pages are built from these templates, which are read from the share
    // folder.
    platform::ui::DialogTemplates dialogs
        = platform::ui::DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    // Handed to every sheet that run builds; it is compared afterwards with the configuration
    // chosen at OK, or with a default one after cancel.
    CWizardConfig program_current;

    // No importer by default; tests that check folder removal set services.importer themselves.
    sheet_fixture() { services.importer = nullptr; }

    // A stored configuration whose loading writes nothing back and asks nothing.
    void stored_config(const std::string& name, const std::string& login = "")
    {
        CWizardConfig config;
        config.SetName(name);
        config.SetLogin(login);
        // Provider 0 is kept as stored on loading, since only a stored value of 1 or more is
        // replaced by the detected book.
        config.SetABookProvider(0);
        // Points the first template at a file in the share folder.
        config.SetTemplateFile(0, share_file());
        ASSERT_TRUE(config.SaveToRegistry(services));
    }
    void active(const std::string& name)
    {
        // The sheet opens on this configuration, as OkSavesTheSet… shows by finding Work's login
        // in the field first.
        ASSERT_EQ(store.write(hive::current_user, configurations, "Active Config", name), status::ok);
    }
    static std::string share_file() { return platform::testing::share_folder() + "/talverin/strings.txt"; }

    // The script is registered before DoModal opens the dialog, so the host has it ready; the
    // return is DoModal's IDOK or IDCANCEL.
    int run(ConfigServices& with, std::function<void(DialogDriver&)> script)
    {
        host.expect_dialog(sheet_id, std::move(script));
        // A new sheet per run, so no state carries between runs except what is in the store and
        // program_current.
        CCustomizeSheet sheet(dialogs, host, with, program_current);
        return sheet.DoModal();
    }
    // Uses the fixture's own services; the cancel test passes a file-backed set through the other
    // overload instead.
    int run(std::function<void(DialogDriver&)> script) { return run(services, std::move(script)); }

    void expect_new_name(const std::string& name)
    {
        // Answers the new-name dialog (251); it must be queued before the add_new click that opens
        // it.
        host.expect_dialog(251, [name](DialogDriver& d) {
            // 1021 here is a control of dialog 251, not the General page's user ID field.
            d.type(1021, name);
            d.ok();
        });
    }
    // Reads a configuration's login directly from its key; the password is read but dropped, and a
    // failed read is reported with the name.
    std::string login_of(const std::string& name)
    {
        std::string login;
        std::string password;
        EXPECT_TRUE(read_login_and_password(store, key(name), login, password)) << name;
        return login;
    }
    // Loads a fresh copy by name from the store and expects the loader to return 1.
    CWizardConfig load(const std::string& name)
    {
        CWizardConfig config;
        EXPECT_EQ(config.LoadFromRegistry(services, name), 1) << name;
        return config;
    }
};

// The configuration names in the General page combo, in the order shown.
std::vector<std::string> combo_items(DialogDriver& d)
{
    return d.current().item(combo).items;
}

}

// Names map one to one to a store key and a folder, so path separators, "." and "..", control
// characters and names over 150 letters are refused.
TEST(ConfigurationNames, AcceptOnlyNamesThatNameOneKeyAndFolder)
{
    // 150 letters of two bytes each, 300 bytes in all; it still passes, so the limit counts
    // letters, not bytes.
    std::string utf8_150;
    for (int i = 0; i < 150; ++i)
        utf8_150 += "\xC3\xA9";
    struct name_case {
        std::string name;
        bool valid;
    };
    // Boundaries: 150 'a' is accepted and 151 refused; "..." is accepted though "." and ".." are
    // not; tab and 0x7F count as control characters.
    const name_case cases[] = {{"Work", true}, {"My Config #2", true}, {std::string(150, 'a'), true},
        {utf8_150, true}, {std::string(151, 'a'), false}, {"", false}, {".", false}, {"..", false}, {"...", true},
        {"a\\b", false}, {"a/b", false}, {"tab\there", false}, {std::string("nul\x7F"), false}};
    for (const auto& c : cases)
        EXPECT_EQ(valid_configuration_name(c.name), c.valid) << c.name;
}

// The address book shown follows the stored one when it opens, otherwise falls back: stored 3 with
// only the Windows book gives 2, stored 2 with only MAPI gives 3, stored 0 picks MAPI first, and 1
// and 7 are shown as stored.
TEST(AdditionalRules, ShownAddressBookAndTransport)
{
    struct book_case {
        int stored;
        bool mapi;
        bool windows;
        int shown;
    };
    const book_case books[] = {{0, true, true, 3}, {0, false, true, 2}, {0, false, false, 0}, {3, true, false, 3},
        {3, false, true, 2}, {3, false, false, 0}, {2, true, true, 2}, {2, true, false, 3}, {1, false, false, 1},
        {7, true, true, 7}};
    for (const auto& c : books)
        EXPECT_EQ(shown_address_book(c.stored, c.mapi, c.windows), c.shown) << c.stored << c.mapi << c.windows;

    struct transport_case {
        int stored;
        bool simple_mapi;
        int shown;
    };
    // A stored 2 becomes 3 when Simple MAPI is missing and stays 2 when present; values outside 0
    // to 3, such as 4 or -1, show as 0.
    const transport_case transports[] = {
        {2, false, 3}, {2, true, 2}, {0, false, 0}, {1, false, 1}, {3, true, 3}, {4, true, 0}, {-1, true, 0}};
    for (const auto& c : transports)
        EXPECT_EQ(shown_transport(c.stored, c.simple_mapi), c.shown) << c.stored << c.simple_mapi;
}

// Each row compares the whole enables struct, so a change to one rule shows as a row mismatch; the
// failure message prints only the transport.
TEST(AdditionalRules, EnableStates)
{
    struct enable_case {
        AdditionalChoices choices;
        AdditionalEnables enables;
    };
    // transport, simple MAPI, dial-up usable, dial-up selected, MAPI book selected, mail client
    const enable_case cases[] = {
        {{1, false, false, false, false, false}, {true, false, false, false, false, false}},
        {{3, true, true, false, true, true}, {false, true, true, true, false, true}},
        {{0, false, true, true, true, false}, {false, false, false, true, true, false}},
        {{2, true, false, true, false, true}, {false, false, true, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(additional_enables(c.choices), c.enables) << c.choices.transport;
}

// A usable server is a host or a bracketed address with an optional port from 1 to 65535; an ASCII
// host of 253 characters passes and 254 fails, as do spaces, non-ASCII letters and a port of 0,
// 70000 or "abc".
TEST(AdditionalRules, UsableSmtpServers)
{
    const struct {
        std::string setting;
        bool usable;
    } cases[] = {
        {"mail.example.com", true},
        {"mail.example.com:587", true},
        {"[::1]:2525", true},
        {std::string(253, 'a'), true},
        {"", false},
        {"mail.example.com:abc", false},
        {"mail.example.com:70000", false},
        {"mail.example.com:0", false},
        {"mail example.com", false},
        {std::string(254, 'a'), false},
        {"m\xC3\xA4il.example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usable_smtp_server(c.setting), c.usable) << c.setting;
}

// A session that adds, edits, writes dial-up settings and removes a configuration is cancelled,
// and the registry file must read back exactly as before.
TEST(CustomizeSheet, CancelLeavesTheStoreByteIdenticalAndTakesAddedFoldersAway)
{
    sheet_fixture f;
    // A file-backed store, so the bytes before and after can be compared, not only the values.
    platform::registry::file_store file(f.root.file("registry.txt"));
    ConfigServices services = f.services;
    // The fixture's services, except that the store is the file and the importer is set.
    ConfigServices on_file {file, f.strings, f.host, f.dialup, f.mail, f.books, f.classes, f.random,
        services.template_packages, services.template_folders, &f.importer};
    for (const char* name : {"Work", "Home"}) {
        CWizardConfig config;
        config.SetName(name);
        config.SetTemplateFile(0, sheet_fixture::share_file());
        ASSERT_TRUE(config.SaveToRegistry(on_file));
    }
    ASSERT_EQ(file.write(hive::current_user, configurations, "Active Config", std::string("Work")), status::ok);
    const std::string before = platform::testing::read_file(f.root.file("registry.txt"));
    // Dial-up is made usable and writes into the same file, so its settings land where the byte
    // comparison sees them.
    f.dialup.usable = true;
    f.dialup.store = &file;

    EXPECT_EQ(f.run(on_file,
                  [&](DialogDriver& d) {
                      // Both the new-name answer and a yes to the delete question are queued
                      // before the clicks that raise them.
                      f.expect_new_name("Fresh");
                      f.host.expect_message(delete_text, MB_YESNO | MB_ICONQUESTION, IDYES);
                      d.click(add_new);
                      // The template folder is created as soon as the configuration is added,
                      // while the store is not written until OK.
                      EXPECT_TRUE(fs::exists(f.template_folder("Fresh") + "/templ1.htm"));
                      d.type(user_id, "someone");
                      d.switch_page(additional_page);
                      d.click(dialup);
                      d.click(dialup_settings);
                      // The dial-up dialog writes its key at once, yet the file still compares
                      // equal after cancel, so cancel must undo it too.
                      EXPECT_TRUE(file.key_exists(hive::current_user, f.key("Fresh") + "\\RAS Settings"));
                      d.type(display_delay, "3");
                      d.switch_page(general_page);
                      // Removing Home is also undone by the cancel.
                      d.select(combo, "Home");
                      d.click(remove_button);
                      d.cancel();
                  }),
        platform::prompts::IDCANCEL);
    EXPECT_EQ(platform::testing::read_file(f.root.file("registry.txt")), before);
    EXPECT_FALSE(fs::exists(f.template_folder("Fresh")));
    // The importer takes it away, with what it kept for the templates elsewhere.
    EXPECT_EQ(f.importer.removed, std::vector<std::string> {f.template_folder("Fresh")});
    // Cancel hands back nothing: program_current keeps its default value.
    EXPECT_EQ(f.program_current, CWizardConfig());
}

// Typed credentials are kept per configuration across combo switches, all edited configurations
// are saved at OK, and the one selected then becomes active and is given back.
TEST(CustomizeSheet, OkSavesTheSetAndMakesTheChosenConfigurationTheProgramsOwn)
{
    sheet_fixture f;
    f.stored_config("Home", "h");
    f.stored_config("Work", "w");
    f.active("Work");
    EXPECT_EQ(f.run([&](DialogDriver& d) {
        EXPECT_EQ(combo_items(d), (std::vector<std::string> {"Home", "Work"}));
        EXPECT_EQ(d.current().GetDlgItemText(user_id), "w");
        d.type(user_id, "w-typed");
        d.type(password, "w-pass");
        d.select(combo, "Home");
        EXPECT_EQ(d.current().GetDlgItemText(user_id), "h");
        d.type(user_id, "h-typed");
        d.select(combo, "Work");
        // The earlier values typed for Work come back, not the stored "w".
        EXPECT_EQ(d.current().GetDlgItemText(user_id), "w-typed"); // typed credentials survive the switch
        EXPECT_EQ(d.current().GetDlgItemText(password), "w-pass");
        d.select(combo, "Home");
        d.ok();
    }),
        IDOK);
    // The last selection made before OK, Home, is written as the active configuration.
    EXPECT_EQ(*f.store.snapshot().find(configurations, "Active Config"), value(std::string("Home")));
    EXPECT_EQ(f.load("Home").GetLogin(), "h-typed");
    EXPECT_EQ(f.load("Work").GetLogin(), "w-typed");
    EXPECT_EQ(f.load("Work").GetPassword(), "w-pass");
    EXPECT_EQ(f.program_current.GetName(), "Home");
    EXPECT_EQ(f.program_current.GetLogin(), "h-typed");
}

// A login or password longer than the store holds whole is refused where it was typed, before
// OK, a switch of configuration or an added one could store it cut; one that fits comes back whole.
TEST(CustomizeSheet, CredentialsTooLongToStoreWholeKeepThePage)
{
    // The limits are bytes: 259 for a login and 240 for a password.
    const std::string login_text = "The user ID is longer than the 259 bytes it can be stored in (a letter beyond ASCII "
                                   "takes two to four of them). Please shorten it.";
    const std::string password_text = "The password is longer than the 240 bytes it can be stored in (a letter beyond "
                                      "ASCII takes two to four of them). Please shorten it.";
    // 130 letters of two bytes, 260 bytes: one byte over the login limit; the password case is 241
    // 'p', one byte over as well.
    std::string wide_login;
    for (int i = 0; i < 130; ++i)
        wide_login += "\xC3\xBC"; // 130 letters, 260 bytes
    const struct {
        int control;
        std::string typed;
        const std::string& message;
    } cases[] = {{user_id, wide_login, login_text}, {password, std::string(241, 'p'), password_text}};
    for (const auto& c : cases) {
        sheet_fixture f;
        f.stored_config("Home", "h");
        f.stored_config("Work", "w");
        f.active("Work");
        const auto before = f.store.snapshot();
        f.run([&](DialogDriver& d) {
            // One refusal for OK and one for the combo switch; a third is queued before the add.
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.type(c.control, c.typed);
            d.ok();
            // OK was refused, so the sheet stays open.
            EXPECT_FALSE(d.sheet()->ended());
            d.select(combo, "Home");
            // The switch to Home is refused, and the selection stays on index 1, Work.
            EXPECT_EQ(d.current().get_cur_sel(combo), 1) << "Work stays chosen";
            // The name dialog still runs and is answered, but the third refusal follows and no
            // configuration is added.
            f.host.expect_dialog(251, [](DialogDriver& added) {
                added.type(1021, "New");
                added.ok();
            });
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.click(add_new);
            EXPECT_EQ(combo_items(d), (std::vector<std::string> {"Home", "Work"}));
            EXPECT_EQ(d.current().GetDlgItemText(c.control), c.typed) << "what was typed stays";
            d.cancel();
        });
        // Nothing was written, and every queued dialog and message was used.
        EXPECT_EQ(f.store.snapshot(), before);
        EXPECT_EQ(f.host.pending(), 0u);
    }

    // At exactly 259 and 240 bytes the values are accepted and load back unshortened.
    sheet_fixture f;
    f.stored_config("Work");
    const std::string longest_login(259, 'l');
    const std::string longest_password(240, 'p');
    EXPECT_EQ(f.run([&](DialogDriver& d) {
        d.type(user_id, longest_login);
        d.type(password, longest_password);
        d.ok();
    }),
        IDOK);
    EXPECT_EQ(f.load("Work").GetLogin(), longest_login);
    EXPECT_EQ(f.load("Work").GetPassword(), longest_password);
}

TEST(CustomizeSheet, AddNewRefusesTakenAndInvalidNamesAndAddsNothing)
{
    struct name_case {
        std::string name;
        std::string message;
    };
    // "WORK" is refused as existing, so the check for taken names ignores letter case.
    const name_case cases[] = {{"Work", exists_text}, {"WORK", exists_text}, {"", invalid_text},
        {"a\\b", invalid_text}, {"..", invalid_text}, {"x/y", invalid_text}, {"bell\a", invalid_text}};
    for (const auto& c : cases) {
        sheet_fixture f;
        f.stored_config("Work");
        auto before = f.store.snapshot();
        f.run([&](DialogDriver& d) {
            f.expect_new_name(c.name);
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.click(add_new);
            EXPECT_EQ(combo_items(d), (std::vector<std::string> {"Work"})) << c.name;
            d.ok();
        });
        // After OK only Work is under the configurations key.
        EXPECT_EQ(f.store.subkeys(hive::current_user, configurations).data, (std::vector<std::string> {"Work"}));
    }
}

// An added configuration is appended to the combo, selected with an empty login, and written to
// the store only at OK.
TEST(CustomizeSheet, AddedConfigurationIsCurrentAndSavedAtOk)
{
    sheet_fixture f;
    f.stored_config("Work", "w");
    f.run([&](DialogDriver& d) {
        f.expect_new_name("New");
        d.click(add_new);
        EXPECT_EQ(combo_items(d), (std::vector<std::string> {"Work", "New"}));
        EXPECT_EQ(d.current().GetDlgItemText(user_id), "");
        EXPECT_EQ(d.current().get_cur_sel(combo), 1);
        EXPECT_FALSE(f.has_key("New")); // the store changes at OK only
        d.type(user_id, "n");
        d.ok();
    });
    EXPECT_EQ(f.login_of("New"), "n");
    EXPECT_EQ(f.load("Work").GetLogin(), "w");
    EXPECT_EQ(f.program_current.GetName(), "New");
}

TEST(CustomizeSheet, OkTakesAwayTheFoldersOfConfigurationsAddedAndRemovedAgain)
{
    sheet_fixture f;
    // The importer is set, so the folder of an added-then-removed configuration is taken away
    // through it.
    f.services.importer = &f.importer;
    f.stored_config("Work");
    f.run([&](DialogDriver& d) {
        f.expect_new_name("Gone");
        f.host.expect_message(delete_text, MB_YESNO | MB_ICONQUESTION, IDYES);
        d.click(add_new);
        // The folder exists right after the add, before any OK.
        EXPECT_TRUE(fs::exists(f.template_folder("Gone")));
        d.click(remove_button);
        EXPECT_EQ(combo_items(d), (std::vector<std::string> {"Work"}));
        d.ok();
    });
    EXPECT_FALSE(fs::exists(f.template_folder("Gone")));
    EXPECT_EQ(f.importer.removed, std::vector<std::string> {f.template_folder("Gone")});
    EXPECT_FALSE(f.has_key("Gone"));
}

TEST(CustomizeSheet, RemoveAnsweredNoOrOfTheLastConfigurationChangesNothing)
{
    // With one configuration a yes is queued and the last one is still kept; with two the answer
    // is no; either way the store is unchanged.
    for (bool two : {false, true}) {
        sheet_fixture f;
        f.stored_config("Work");
        if (two)
            f.stored_config("Home");
        auto before = f.store.snapshot();
        f.run([&](DialogDriver& d) {
            f.host.expect_message(delete_text, MB_YESNO | MB_ICONQUESTION, two ? IDNO : IDYES);
            auto items = combo_items(d);
            d.click(remove_button);
            EXPECT_EQ(combo_items(d), items);
            d.cancel();
        });
        EXPECT_EQ(f.store.snapshot(), before);
    }
}

// Runs each stored book from 0 to 3 against each set of books that open, 16 runs, and checks the
// radio buttons and the stored value.
TEST(CustomizeSheet, AdditionalPageShowsAndStoresTheAddressBook)
{
    const std::set<int> openings[] = {{}, {2}, {3}, {2, 3}};
    for (int stored = 0; stored <= 3; ++stored) {
        for (const auto& opening : openings) {
            sheet_fixture f;
            // Every number opens while seeding, so the stored value is written as given.
            f.books.opening = {0, 1, 2, 3}; // every stored number loads as it is
            f.stored_config("Work");
            f.put("Work", "ABook Provider", std::uint32_t(stored));
            // Only now the books of the case open, as the sheet will see them.
            f.books.opening = opening;
            // 3 is the MAPI book and 2 the Windows book.
            bool mapi_opens = opening.count(3) != 0;
            bool windows_opens = opening.count(2) != 0;
            // Loading already replaces a stored book that does not open by the detected one.
            int detected = mapi_opens ? 3 : windows_opens ? 2 : 0;
            // Example: stored 2 with opening {3}: MAPI opens, detected is 3, 2 does not open, so
            // loaded becomes 3 and is shown as 3.
            bool opens = (stored == 3 && mapi_opens) || (stored == 2 && windows_opens);
            int loaded = stored >= 1 && !opens ? detected : stored;
            int shown = shown_address_book(loaded, mapi_opens, windows_opens);
            f.run([&](DialogDriver& d) {
                d.switch_page(additional_page);
                auto& page = d.current();
                EXPECT_EQ(page.item(mapi_book).enabled, opening.count(3) != 0);
                EXPECT_EQ(page.item(windows_book).enabled, opening.count(2) != 0);
                EXPECT_EQ(page.IsDlgButtonChecked(mapi_book), shown == 3) << stored;
                EXPECT_EQ(page.IsDlgButtonChecked(windows_book), shown == 2) << stored;
                d.ok();
            });
            // Only 2 or 3 is stored; any other shown value is saved as 0, e.g. stored 1 with
            // nothing opening loads 0, shows 0 and saves 0.
            int expected = shown == 2 || shown == 3 ? shown : 0;
            EXPECT_EQ(f.stored("Work", "ABook Provider"), value(std::uint32_t(expected))) << stored;
        }
    }
}

// Transport 2 without Simple MAPI is shown as HTTP, and a stored dial-up connection shows as the
// existing connection while dial-up is not usable; OK saves what is shown.
TEST(CustomizeSheet, AdditionalPageShowsWhatThisMachineCanDo)
{
    sheet_fixture f;
    f.stored_config("Work");
    f.put("Work", "Transport Protocol", std::uint32_t {2});
    f.put("Work", "Connection", std::uint32_t {1});
    f.run([&](DialogDriver& d) {
        d.switch_page(additional_page);
        auto& page = d.current();
        EXPECT_TRUE(page.IsDlgButtonChecked(http));
        EXPECT_FALSE(page.item(smtp_mapi).enabled);
        EXPECT_TRUE(page.item(secure).enabled);
        EXPECT_FALSE(page.item(smtp_server).enabled);
        EXPECT_TRUE(page.IsDlgButtonChecked(existing_connection));
        EXPECT_FALSE(page.item(dialup).enabled);
        EXPECT_FALSE(page.item(dialup_settings).enabled);
        // Choosing native SMTP enables the server and timeout, disables the secure option and
        // marks the page modified.
        d.click(smtp_native);
        EXPECT_TRUE(page.item(smtp_server).enabled);
        EXPECT_TRUE(page.item(timeout).enabled);
        EXPECT_FALSE(page.item(secure).enabled);
        EXPECT_TRUE(static_cast<platform::ui::PropertyPage&>(page).modified());
        d.click(http);
        d.ok();
    });
    EXPECT_EQ(f.stored("Work", "Transport Protocol"), value(std::uint32_t {3}));
    // Transport 3 and connection 0 are saved, and the dial-up service was never called.
    EXPECT_EQ(f.stored("Work", "Connection"), value(std::uint32_t {0}));
    EXPECT_TRUE(f.dialup.calls.empty());
}

// With dial-up usable and stored, its button is checked; the settings button first names the
// configuration to the dial-up service and then opens its dialog.
TEST(CustomizeSheet, DialUpSettingsNameTheConfigurationThenRunTheDialog)
{
    sheet_fixture f;
    f.dialup.usable = true;
    f.stored_config("Work");
    f.put("Work", "Connection", std::uint32_t {1});
    f.run([&](DialogDriver& d) {
        d.switch_page(additional_page);
        EXPECT_TRUE(d.current().IsDlgButtonChecked(dialup));
        d.click(dialup_settings);
        d.click(existing_connection);
        // Switching to the existing connection disables the settings button.
        EXPECT_FALSE(d.current().item(dialup_settings).enabled);
        d.click(dialup);
        d.ok();
    });
    EXPECT_EQ(f.dialup.calls, (std::vector<std::string> {"SetCurrentConfig Work", "RASCfgDialog"}));
    // Dial-up is chosen again before OK, so connection 1 is saved.
    EXPECT_EQ(f.stored("Work", "Connection"), value(std::uint32_t {1}));
}

TEST(CustomizeSheet, ViewChoiceNeedsTheMapiBookAndAContactsPath)
{
    // The contact store stands for the mail client's own contacts: with it the grid is
    // there, registered or not; without it neither the book nor the view can be chosen.
    struct view_case {
        std::set<int> opening;
        bool registered;
        bool view;
    };
    for (const auto& c : {view_case {{2, 3}, false, true}, view_case {{2, 3}, true, true},
             view_case {{2}, true, false}, view_case {{2}, false, false}}) {
        sheet_fixture f;
        f.books.opening = c.opening;
        if (c.registered)
            f.classes.registered = {"Outlook.Application.10"};
        f.stored_config("Work");
        f.put("Work", "ABook Provider", std::uint32_t {3});
        f.put("Work", "Enhanced View", std::uint32_t {1});
        f.run([&](DialogDriver& d) {
            d.switch_page(additional_page);
            auto& page = d.current();
            EXPECT_TRUE(page.IsDlgButtonChecked(enhanced_view));
            // The standard view is enabled whenever the MAPI book opens, registered or not.
            EXPECT_EQ(page.item(standard_view).enabled, c.view) << c.registered;
            // Choosing the Windows book disables the enhanced view, and the MAPI book enables it
            // again.
            d.click(windows_book);
            EXPECT_FALSE(page.item(enhanced_view).enabled);
            if (c.view) {
                d.click(mapi_book);
                EXPECT_TRUE(page.item(enhanced_view).enabled);
            }
            d.cancel();
        });
    }
}

// Timeout must be 1 to 32767 and display delay 0 to 10; a non-number gets its own message.
TEST(CustomizeSheet, OutOfRangeNumbersKeepThePageAndRefuseOk)
{
    struct range_case {
        int control;
        std::string typed;
        std::string message;
    };
    const range_case cases[] = {
        {timeout, "0", "Please enter an integer between 1 and 32767."},
        {timeout, "32768", "Please enter an integer between 1 and 32767."},
        {timeout, "x", "Please enter an integer."},
        {display_delay, "11", "Please enter an integer between 0 and 10."},
    };
    for (const auto& c : cases) {
        sheet_fixture f;
        f.stored_config("Work");
        f.put("Work", "Transport Protocol", std::uint32_t {1});
        f.put("Work", "SMTP Server", std::string("mail.example.com"));
        auto before = f.store.snapshot();
        f.run([&](DialogDriver& d) {
            // One refusal when leaving the page and one at OK.
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.switch_page(additional_page);
            d.type(c.control, c.typed);
            d.switch_page(general_page);
            // The page switch was refused, so the Additional page stays active.
            EXPECT_EQ(d.sheet()->active_index(), additional_page) << c.typed;
            d.ok();
            EXPECT_FALSE(d.sheet()->ended()) << c.typed;
            d.cancel();
        });
        // Cancel after the refusals leaves the store as it was.
        EXPECT_EQ(f.store.snapshot(), before);
    }
}

// The SMTP transport with a server it cannot reach is refused at the page, which keeps what
// was typed; a server is not asked of the other transports.
TEST(CustomizeSheet, AnSmtpServerThatCannotBeReachedKeepsThePageAndRefusesOk)
{
    const std::string message = "Please enter the SMTP server as a host name or address, with \":\" and a port from 1 "
                                "to 65535 when it is not 25 (for example mail.example.com:587). A host name is written "
                                "in ASCII letters, digits, \"-\" and \".\", at most 253 characters.";
    for (const std::string typed : {"", "mail.example.com:abc", "mail.example.com:70000"}) {
        sheet_fixture f;
        f.stored_config("Work");
        f.put("Work", "Transport Protocol", std::uint32_t {1});
        f.put("Work", "SMTP Server", std::string("mail.example.com"));
        const auto before = f.store.snapshot();
        f.run([&](DialogDriver& d) {
            f.host.expect_message(message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            f.host.expect_message(message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.switch_page(additional_page);
            d.type(smtp_server, typed);
            d.switch_page(general_page);
            EXPECT_EQ(d.sheet()->active_index(), additional_page) << typed;
            d.ok();
            EXPECT_FALSE(d.sheet()->ended()) << typed;
            // The refused text stays in the field.
            EXPECT_EQ(d.current().GetDlgItemText(smtp_server), typed);
            d.cancel();
        });
        EXPECT_EQ(f.store.snapshot(), before) << typed;
    }

    sheet_fixture f;
    f.stored_config("Work");
    f.put("Work", "Transport Protocol", std::uint32_t {1});
    EXPECT_EQ(f.run([&](DialogDriver& d) {
        d.switch_page(additional_page);
        d.type(smtp_server, "mail.example.com:587");
        d.ok();
    }),
        IDOK);
    // A valid server with a port is saved as typed.
    EXPECT_EQ(f.load("Work").GetSMTPServer(), "mail.example.com:587");
    // With transport 3 a stored server that would be refused is not checked, and OK succeeds.
    f.put("Work", "Transport Protocol", std::uint32_t {3});
    f.put("Work", "SMTP Server", std::string("mail.example.com:abc"));
    EXPECT_EQ(f.run([&](DialogDriver& d) {
        d.switch_page(additional_page);
        d.ok();
    }),
        IDOK);
}

// Browsing through 1221 with the file prompt cancelled leaves 1236 empty; browsing through 1219
// with a chosen file puts it in 1232, and OK stores it with the name typed in 1237.
TEST(CustomizeSheet, BrowseReplacesTheTemplateFileAndCancelLeavesIt)
{
    sheet_fixture f;
    f.stored_config("Work");
    f.run([&](DialogDriver& d) {
        // Two file prompts are queued in order: the first cancelled, the second returning a path.
        f.host.expect_open_file(std::nullopt);
        f.host.expect_open_file(std::string("/docs/chosen.htm"));
        d.switch_page(templates_page);
        auto& page = d.current();
        EXPECT_EQ(page.GetDlgItemText(1232), sheet_fixture::share_file());
        d.click(1221);
        EXPECT_EQ(page.GetDlgItemText(1236), "");
        d.click(1219);
        EXPECT_EQ(page.GetDlgItemText(1232), "/docs/chosen.htm");
        d.type(1237, "Third");
        d.ok();
    });
    ASSERT_EQ(f.host.file_requests.size(), 2u);
    // The first prompt asks for an existing .htm file with htm as the default extension.
    EXPECT_EQ(f.host.file_requests[0].filter, "Quorbis Message Files (*.htm)|*.htm||");
    EXPECT_EQ(f.host.file_requests[0].default_extension, "htm");
    EXPECT_TRUE(f.host.file_requests[0].file_must_exist);
    EXPECT_EQ(f.stored("Work", "TemplateFile1"), value(std::string("/docs/chosen.htm")));
    EXPECT_EQ(f.stored("Work", "TemplateName3"), value(std::string("Third")));
}

// F1 on each of the three pages asks the host for help context 345, once per page.
TEST(CustomizeSheet, HelpOnEveryPageOpensOneContext)
{
    sheet_fixture f;
    f.stored_config("Work");
    f.run([&](DialogDriver& d) {
        for (int page : {general_page, additional_page, templates_page}) {
            d.switch_page(page);
            d.f1();
        }
        d.cancel();
    });
    EXPECT_EQ(f.host.help_requests, (std::vector<int> {345, 345, 345}));
}
