/*
 * Drives the save and open file dialogs of CTalverinDocManager through a scripted host and checks
 * what they show, return and store. Each test queues a FileDialogScript and then calls save or
 * open. The script's panel callback clicks and inspects the options panel, and its names list
 * supplies the chosen paths in turn; any message boxes are queued with their answers. The save
 * mask is a bit set: 1 for the HTML body, 2 for the lite body and 4 for the text body, as the
 * clicks show. A confirmed save stores the mask under the document's flattened name and records
 * its folder as LastPath.
 */
#include "doc_manager_fixture.h"

#include "core/files/file_path.h"
#include "platform/testing/file_contents.h"
#include "shell/documents/file_dialog_ex.h"
#include "shell/documents/save_options_panel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;
using namespace shell::testing;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;
using answer = CTalverinDocManager::prompt_answer;

namespace {

// Checkbox ids for the lite and text bodies come right after the HTML body box; clicking them
// toggles mask bits 2 and 4.
constexpr int IDC_LITE = IDC_CREATE_HTML_BODY + 1;
constexpr int IDC_TEXT = IDC_CREATE_HTML_BODY + 2;

// Wraps the manager's prompt in a save form and an open form, and reads back what a save wrote to
// the profile.
struct save_dialog_fixture : doc_manager_fixture {
    // Returns the prompt's answer and, when a name is chosen, leaves it in name; on cancel or skip
    // the tests expect name unchanged.
    answer save(std::string& name) { return manager().DoPromptFileName(name, AFX_IDS_SAVEFILE, false, nullptr); }
    answer open(std::string& name) { return manager().DoPromptFileName(name, AFX_IDS_OPENFILE, true, nullptr); }

    // Gives std::nullopt when nothing is stored for that document, so a test can tell a missing
    // mask from a stored one.
    std::optional<std::string> stored_mask(const std::string& name)
    {
        return profile.get_string("SaveSettings\\" + name, "SaveMask");
    }
    // Defaults to "" so an untouched profile reads as no folder remembered.
    std::string last_path() { return profile.get_string("SaveSettings", "LastPath", ""); }
    // Profile keys use the path without its extension, encoded into one name; for offer.htm the
    // tests pass folder() + "/offer".
    std::string flat(const std::string& path_without_extension) { return core::encode_path_as_name(path_without_extension); }
};

// What the panel shows: the mask, whether the HTML box can be used, which size labels show.
struct panel_view {
    int mask;
    bool html_enabled;
    // Visibility of the size labels for the HTML, lite and text bodies, in that order.
    bool labels[3];
};

// Takes the mask from the manager rather than from the panel, so each step checks that a click
// reaches the manager at once.
panel_view view_of(DialogDriver& driver, const CTalverinDocManager& manager)
{
    auto& panel = driver.current();
    return {manager.save_mask(), panel.item(IDC_CREATE_HTML_BODY).enabled,
        {panel.item(IDC_HTML_FILE_SIZE).visible, panel.item(IDC_HTML_FILE_SIZE + 1).visible,
            panel.item(IDC_HTML_FILE_SIZE + 2).visible}};
}

// step names the point in the click sequence, so a failure says which expectation broke.
void expect_view(const panel_view& seen, const panel_view& wanted, const std::string& step)
{
    EXPECT_EQ(seen.mask, wanted.mask) << step;
    EXPECT_EQ(seen.html_enabled, wanted.html_enabled) << step;
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(seen.labels[kind], wanted.labels[kind]) << step << " label " << kind;
}

}

// The HTML box is disabled whenever HTML is the only body chosen, so the three bodies can never
// all be cleared.
TEST(SaveDialog, PanelClicksKeepOneBodyChosen)
{
    save_dialog_fixture f;
    ScriptedHost::FileDialogScript script;
    script.panel = [&](DialogDriver& d) {
        // At the start: mask 1, the HTML box checked but disabled, and only its size label shown.
        expect_view(view_of(d, f.manager()), {1, false, {true, false, false}}, "start");
        d.click(IDC_LITE);
        expect_view(view_of(d, f.manager()), {3, true, {true, true, false}}, "lite added");
        d.click(IDC_CREATE_HTML_BODY);
        expect_view(view_of(d, f.manager()), {2, true, {false, true, false}}, "html cleared");
        d.click(IDC_LITE);
        // From mask 2, clearing lite would leave 0, so the manager turns HTML back on: mask 1,
        // with the box checked again.
        expect_view(view_of(d, f.manager()), {1, false, {true, false, false}}, "last cleared");
        EXPECT_TRUE(d.current().IsDlgButtonChecked(IDC_CREATE_HTML_BODY));
        d.click(IDC_TEXT);
        expect_view(view_of(d, f.manager()), {5, true, {true, false, true}}, "text added");
        // Turns on the results page; after the dialog, display_results reads 1.
        d.click(IDC_DISPLAY_SAVE_RESULTS);
    };
    script.names = {f.folder() + "/offer.htm"};
    f.host.expect_file_dialog(script);
    std::string name;
    // The script's one name ends the dialog as chosen, and the mask 5 set on the panel stays.
    ASSERT_EQ(f.save(name), answer::chosen);
    EXPECT_EQ(name, f.folder() + "/offer.htm");
    EXPECT_EQ(f.manager().save_mask(), 5);
    EXPECT_EQ(f.manager().display_results(), 1);
}

TEST(SaveDialog, PanelShowsTheBodySizesAndTheSkipTip)
{
    save_dialog_fixture f;
    auto body = f.manager().MakeDocFileName(0);
    ASSERT_TRUE(f.manager().SetDocFileName(0, body));
    // 2048 bytes shows as "2 Kb"; the lite body has no file and shows "0 b".
    doc_manager_fixture::write(body, std::string(2048, 'x'));
    // Mask 0 is set before the dialog opens; the panel shows it as HTML only, mask 1.
    f.manager().set_save_mask(0);
    ScriptedHost::FileDialogScript script;
    script.panel = [&](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(IDC_HTML_FILE_SIZE), "2 Kb");
        EXPECT_EQ(d.current().GetDlgItemText(IDC_HTML_FILE_SIZE + 1), "0 b");
        EXPECT_EQ(d.hover(IDC_SKIP_SAVE), "Skip Save and leave document as-is");
        // F1 on the skip button asks for popup help; the id it asks for is checked after the
        // dialog.
        d.f1(IDC_SKIP_SAVE);
        EXPECT_EQ(f.manager().save_mask(), 1); // a mask of 0 is shown as HTML only
    };
    // No names are scripted, so the dialog ends cancelled.
    f.host.expect_file_dialog(script);
    std::string name;
    EXPECT_EQ(f.save(name), answer::cancelled);
    EXPECT_EQ(f.host.popup_help_requests, std::vector<int> {1127});
}

TEST(SaveDialog, SingleBodyViewOffersTheHtmlBodyOnly)
{
    save_dialog_fixture f;
    // Mask 6 (lite and text) is forced to 1 in single body view, and that 1 is what the save
    // stores.
    f.manager().set_save_mask(6);
    f.manager().set_single_body_view(true);
    ScriptedHost::FileDialogScript script;
    script.panel = [&](DialogDriver& d) {
        auto& panel = d.current();
        EXPECT_EQ(f.manager().save_mask(), 1);
        EXPECT_TRUE(panel.IsDlgButtonChecked(IDC_CREATE_HTML_BODY));
        EXPECT_FALSE(panel.item(IDC_LITE).enabled);
        EXPECT_FALSE(panel.item(IDC_TEXT).enabled);
        EXPECT_FALSE(panel.item(IDC_HTML_FILE_SIZE + 1).visible);
        EXPECT_FALSE(panel.item(IDC_HTML_FILE_SIZE + 2).visible);
    };
    script.names = {f.folder() + "/single.htm"};
    f.host.expect_file_dialog(script);
    std::string name;
    ASSERT_EQ(f.save(name), answer::chosen);
    EXPECT_EQ(f.stored_mask(f.flat(f.folder() + "/single")), "1");
}

TEST(SaveDialog, CancelPutsTheMaskBackAndWritesNothing)
{
    save_dialog_fixture f;
    ScriptedHost::FileDialogScript script;
    // The text click makes the mask 5 while the dialog is open; the cancel must restore 1.
    script.panel = [](DialogDriver& d) { d.click(IDC_TEXT); };
    f.host.expect_file_dialog(script);
    std::string name = "kept";
    EXPECT_EQ(f.save(name), answer::cancelled);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(f.manager().save_mask(), 1);
    EXPECT_EQ(f.last_path(), "");
}

TEST(SaveDialog, ConfirmedSaveWritesMaskUnderTheDocumentAndTheFolder)
{
    save_dialog_fixture f;
    ScriptedHost::FileDialogScript script;
    // The lite click gives mask 3, which the save stores as "3".
    script.panel = [](DialogDriver& d) { d.click(IDC_LITE); };
    script.names = {f.folder() + "/mail/offer.htm"};
    f.host.expect_file_dialog(script);
    std::string name;
    ASSERT_EQ(f.save(name), answer::chosen);
    const auto document = f.flat(f.folder() + "/mail/offer");
    // document_name becomes the flattened path without its extension.
    EXPECT_EQ(f.manager().document_name(), document);
    EXPECT_EQ(f.stored_mask(document), "3");
    EXPECT_EQ(f.last_path(), f.folder() + "/mail");

    // The next dialog starts in that folder, with the message's own filter.
    f.host.expect_file_dialog({});
    EXPECT_EQ(f.save(name), answer::cancelled);
    const auto& request = f.host.file_requests.back();
    EXPECT_EQ(request.initial_folder, f.folder() + "/mail");
    EXPECT_EQ(request.title, "Save As");
    EXPECT_TRUE(request.save);
    // The save filter offers the message type alone, so filter_index is 1.
    EXPECT_EQ(request.filter, "Quorbis Message (*.htm)|*.htm||");
    EXPECT_EQ(request.filter_index, 1);
    EXPECT_EQ(request.default_extension, "htm");
}

TEST(SaveDialog, OpenDialogLeavesTheOpenedMessagesMaskAlone)
{
    save_dialog_fixture f;
    const auto b = f.folder() + "/b.htm";
    doc_manager_fixture::write(b, "anchor");
    ASSERT_TRUE(write_save_mask(f.profile, f.flat(f.folder() + "/b"), "4"));
    // Mask 7 stands for the message already open; opening b must neither load b's stored 4 nor
    // overwrite b's entry.
    f.manager().set_save_mask(7); // message A's
    f.host.expect_open_file(b);
    std::string name;
    ASSERT_EQ(f.open(name), answer::chosen);
    EXPECT_EQ(name, b);
    EXPECT_EQ(f.stored_mask(f.flat(f.folder() + "/b")), "4");
    // Opening sets no document_name, but it still remembers the folder as LastPath.
    EXPECT_EQ(f.manager().document_name(), "");
    EXPECT_EQ(f.last_path(), f.folder());
    const auto& request = f.host.file_requests.back();
    EXPECT_FALSE(request.save);
    // The open dialog carries no options panel.
    EXPECT_EQ(request.panel, nullptr);
    EXPECT_EQ(request.title, "Open");
    EXPECT_EQ(request.filter, "Quorbis Message (*.htm)|*.htm|Lite HTML Files (*.html; *.htm)|*.htm;*.html|"
                              "Plain Text File (*.txt)|*.txt|All Files (*.*)|*.*||");
}

TEST(SaveDialog, FilterIndexAboveThreeIsNotKept)
{
    save_dialog_fixture f;
    const auto b = f.folder() + "/b.htm";
    doc_manager_fixture::write(b, "anchor");
    // The passes share one fixture and run in order. After 3 is kept, choosing 4 still reads back
    // 3, the value the pass before left; then 2 is kept.
    for (auto [chosen, kept] : {std::pair {3, 3}, std::pair {4, 3}, std::pair {2, 2}}) {
        ScriptedHost::FileDialogScript script;
        script.names = {b};
        script.filter_index = chosen;
        f.host.expect_file_dialog(script);
        std::string name;
        ASSERT_EQ(f.open(name), answer::chosen);
        EXPECT_EQ(f.manager().filter_index(), kept) << chosen;
    }
}

TEST(SaveDialog, SkipEndsTheDialogWithoutANameOrAnyWrite)
{
    save_dialog_fixture f;
    ScriptedHost::FileDialogScript skip;
    skip.panel = [](DialogDriver& d) {
        // The text click sets the mask to 5. Unlike a cancel, the skip leaves it set, and the next
        // save stores "5".
        d.click(IDC_TEXT);
        d.click(IDC_SKIP_SAVE);
    };
    f.host.expect_file_dialog(skip);
    std::string name = f.folder() + "/current.htm";
    // A skip returns skipped rather than cancelled and writes no LastPath and no document name.
    EXPECT_EQ(f.save(name), answer::skipped);
    EXPECT_EQ(name, f.folder() + "/current.htm");
    EXPECT_EQ(f.last_path(), "");
    EXPECT_EQ(f.manager().document_name(), "");

    // The skip belonged to that dialog: the next one saves.
    ScriptedHost::FileDialogScript save;
    save.names = {f.folder() + "/next.htm"};
    f.host.expect_file_dialog(save);
    ASSERT_EQ(f.save(name), answer::chosen);
    EXPECT_EQ(f.stored_mask(f.flat(f.folder() + "/next")), "5");
}

TEST(SaveDialog, ReplacingAMessageAsksFirst)
{
    save_dialog_fixture f;
    const auto offer = f.folder() + "/offer.htm";
    doc_manager_fixture::write(offer, "anchor");
    const std::string replace = offer + " already exists.\nDo you want to replace it?";
    const unsigned yes_no = platform::ui::MB_YESNO | platform::ui::MB_ICONEXCLAMATION;

    ScriptedHost::FileDialogScript script;
    // Two names: after No to the first replace question, the dialog comes back, and the second
    // name gets the question again, answered Yes.
    script.names = {offer, offer};
    f.host.expect_file_dialog(script);
    f.host.expect_message(replace, yes_no, platform::ui::IDNO);
    f.host.expect_message(replace, yes_no, platform::ui::IDYES);
    std::string name;
    ASSERT_EQ(f.save(name), answer::chosen);
    // No attachment of the replaced page is held open, so the in-use flag stays off.
    EXPECT_FALSE(f.manager().attachments_in_use());

    // A folder of the page's name is refused before anything is asked.
    const auto folder_page = f.folder() + "/folder.htm";
    ASSERT_TRUE(core::file_path(folder_page).create_folder());
    ScriptedHost::FileDialogScript onto_folder;
    onto_folder.names = {folder_page};
    f.host.expect_file_dialog(onto_folder);
    f.host.expect_message(folder_page + " is a folder.\nSave the message under another name.",
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    // Its only name is refused, so the dialog ends cancelled.
    EXPECT_EQ(f.save(name), answer::cancelled);

    // Typed without the extension the save adds, or with it in capitals, the name writes the
    // same page: the question names it.
    for (const auto& typed : {f.folder() + "/offer", f.folder() + "/offer.HTM"}) {
        ScriptedHost::FileDialogScript bare;
        bare.names = {typed};
        f.host.expect_file_dialog(bare);
        // Both typings lead to the same question, naming offer.htm with its lowercase extension.
        f.host.expect_message(replace, yes_no, platform::ui::IDNO);
        EXPECT_EQ(f.save(name), answer::cancelled) << typed;
    }

    // An attachment held open elsewhere: the longer question, and Yes is remembered.
    const auto push = companion_folder(offer, "Push_Files");
    ASSERT_TRUE(core::file_path(core::file_path(push).parent_folder()).create_folder());
    ASSERT_TRUE(core::file_path(push).create_folder());
    doc_manager_fixture::write(push + "/report.pdf", "pdf");
    // An exclusive flock on the attachment makes it count as in use elsewhere; the test expects
    // attachments_in_use afterwards.
    const int holder = ::open((push + "/report.pdf").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const std::string in_use_note = "Note: The prior document contained attachments that are in use by another application,";
    // Reuses the two-name script; the Yes to the first name ends the dialog, so the second name
    // goes unused.
    f.host.expect_file_dialog(script);
    f.host.expect_message(platform::ui::format_message(f.test.services.strings.text(IDS_REPLACE_IN_USE), {offer}), yes_no,
        platform::ui::IDYES);
    ASSERT_EQ(f.save(name), answer::chosen);
    EXPECT_TRUE(f.manager().attachments_in_use());
    // The note is checked in the text actually shown, not only in the queued expectation.
    EXPECT_NE(f.host.messages_shown.back().find(in_use_note), std::string::npos);
    ::close(holder);
}

TEST(SaveDialog, OpenWantsAFileItCanReadAndSaysWhyAnotherIsRefused)
{
    save_dialog_fixture f;
    const auto missing = f.folder() + "/missing.htm";
    const auto locked = f.folder() + "/locked.htm";
    const auto there = f.folder() + "/there.htm";
    doc_manager_fixture::write(locked, "anchor");
    ::chmod(locked.c_str(), 0);
    doc_manager_fixture::write(there, "anchor");
    std::vector<std::pair<std::string, std::string>> refused {
        {missing, missing + "\n File not found.\nPlease verify the correct file name was given."}};
    // A file that is there but may not be read is told so (the superuser reads any file).
    if (::geteuid() != 0)
        refused.emplace_back(locked, locked + "\n The file cannot be read: Permission denied.");
    ScriptedHost::FileDialogScript script;
    for (const auto& [name, told] : refused)
        script.names.push_back(name);
    // The readable file comes last: each refused name is reported, and the dialog asks again.
    script.names.push_back(there);
    f.host.expect_file_dialog(script);
    for (const auto& [name, told] : refused)
        f.host.expect_message(told, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    std::string name;
    ASSERT_EQ(f.open(name), answer::chosen);
    EXPECT_EQ(name, there);
}

// Opening a FIFO for reading blocks until a writer opens it, so this test would hang if open
// waited.
TEST(SaveDialog, OpenTakesANamedPipeWithoutWaitingForAWriter)
{
    save_dialog_fixture f;
    const auto pipe = f.folder() + "/pipe.htm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ScriptedHost::FileDialogScript script;
    script.names = {pipe};
    f.host.expect_file_dialog(script);
    std::string name;
    ASSERT_EQ(f.open(name), answer::chosen);
    EXPECT_EQ(name, pipe);
}

TEST(SaveDialog, ANameWhoseFolderOrBodyPartsAnotherMessageLeftAsksBeforeReplacingThem)
{
    const unsigned yes_no = platform::ui::MB_YESNO | platform::ui::MB_ICONEXCLAMATION;
    const auto replace = [](const std::string& what) { return what + " already exists.\nDo you want to replace it?"; };
    struct row {
        const char* name;
        bool folder;       // x_files is a folder with a file in it
        bool plain_file;   // x_files is a plain file
        bool body_parts;   // the dictionaries hold x's body-parts file
        std::vector<int> answers; // to the questions asked, in order
        answer outcome;
    } rows[] = {
        {"fresh", false, false, false, {}, answer::chosen},
        {"folder_no", true, false, false, {platform::ui::IDNO}, answer::cancelled},
        {"folder_yes", true, false, false, {platform::ui::IDYES}, answer::chosen},
        {"parts_no", false, false, true, {platform::ui::IDNO}, answer::cancelled},
        {"both_yes", true, false, true, {platform::ui::IDYES, platform::ui::IDYES}, answer::chosen},
        {"plain", false, true, false, {}, answer::cancelled},
    };
    // Each row gets a fresh fixture, so nothing from one row reaches the next.
    for (const auto& r : rows) {
        save_dialog_fixture f;
        const auto page = f.folder() + "/" + r.name + ".htm";
        const auto folder = f.folder() + "/" + r.name + "_files";
        // The body-parts file lives in the dictionaries folder under the flattened name, with
        // .dndtf added.
        const auto parts = f.manager().dictionaries_folder() + "/" + f.flat(f.folder() + "/" + r.name) + ".dndtf";
        if (r.folder) {
            ASSERT_TRUE(core::file_path(folder).create_folder());
            doc_manager_fixture::write(folder + "/photo.txt", "keep");
        }
        if (r.plain_file)
            doc_manager_fixture::write(folder, "keep");
        if (r.body_parts) {
            ASSERT_TRUE(core::file_path(f.manager().dictionaries_folder()).create_folder());
            doc_manager_fixture::write(parts, "keep");
        }
        ScriptedHost::FileDialogScript script;
        script.names = {page};
        f.host.expect_file_dialog(script);
        std::size_t asked = 0;
        // A plain file where the folder goes is refused with an OK box and no question, and the
        // dialog cancels.
        if (r.plain_file)
            f.host.expect_message(folder + " is a file where the message's folder goes.\nMove or rename that file, or "
                                           "save the message under another name.",
                platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
        // Queues one replace question for each leftover that exists, folder first, while the row
        // has answers left; asked counts the questions queued.
        for (const auto* what : {r.folder ? &folder : nullptr, r.body_parts ? &parts : nullptr}) {
            if (what && asked < r.answers.size())
                f.host.expect_message(replace(*what), yes_no, r.answers[asked++]);
        }
        std::string name;
        EXPECT_EQ(f.save(name), r.outcome) << r.name;
        // Checks the table itself: every answer in a row went to a question queued for that row.
        EXPECT_EQ(asked, r.answers.size()) << r.name;
        if (r.folder)
            EXPECT_EQ(platform::testing::read_file(folder + "/photo.txt"), "keep") << "the dialog itself replaces nothing";
    }
}
