/*
 * Drives the wizard view and its documents through view_fixture. It covers saving and opening text
 * body parts in several encodings, the save-and-exit and cancel-and-exit paths and how they mark
 * the message manager, scratch-file cleanup, the command target the editor's site exposes, and
 * keyboard routing. It also covers editing of marked objects, list markers, source and text
 * previews, spelling, and downloads. Scripted implementations of the view's object services, the
 * download starter and a document whose save can fail record what the view asks, and the tests
 * assert on those records. Tests that expect a prompt queue the message and its answer on the host
 * first, then check host.pending() so every queued prompt was used.
 */
#include "core/util/program_environment.h"
#include "shell/documents/body_twin.h"
#include "shell/view/tests/view_fixture.h"

#include "platform/com/com_error.h"
#include "core/files/file_path.h"
#include "platform/ui/frame_resources.h"
#include "platform/ui/messages.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace shell::testing {
namespace {

namespace fs = std::filesystem;
using platform::ui::IDCANCEL;
using platform::ui::IDNO;
using platform::ui::IDYES;
using platform::ui::MB_ICONEXCLAMATION;
using platform::ui::MB_OK;
using platform::ui::MB_YESNOCANCEL;

// The view's preview window and a speller that may refuse to start.
class scripted_objects final : public ViewObjectServices {
public:
    // Each preview's markup and title in call order; preview_areas keeps the rectangle passed with
    // the same call.
    std::vector<std::pair<std::string, std::string>> previews;
    std::vector<std::optional<platform::ui::rect>> preview_areas;
    // The user dictionary path from each make_speller call, in order.
    std::vector<std::string> user_dictionaries;
    // When false, the speller made here reports not ready; the spelling test then expects no check
    // and one beep.
    bool speller_starts = true;
    int checks = 0;

    // Only preview and spelling are reported as present; the insert and bookmark answers below are
    // fixed.
    bool has(int command) const override { return command == ID_PREVIEW_AS_TEXT || command == ID_CHECK_SPELLING; }
    std::optional<InsertChoice> run_insert_dialog(int, int, const editing::document_pair&) override { return {}; }
    int run_bookmark_dialog(const editing::document_pair&, std::string&, html::element_ptr&) override { return 2; }
    bool has_click_to_talk(int, const editing::document_pair&) override { return false; }
    bool run_click_to_talk_dialog(int, const editing::document_pair&, CWizardConfig&) override { return false; }
    void show_text_preview(const std::string& html, const std::string& title,
        const std::optional<platform::ui::rect>& view_area) override
    {
        previews.emplace_back(html, title);
        preview_areas.push_back(view_area);
    }
    std::unique_ptr<editing::CSpellChecker> make_speller(int, const std::string& user_dictionary, int) override
    {
        // The speller holds a reference back to its owner, so a scripted_objects must outlive any
        // speller the view keeps.
        struct speller final : editing::CSpellChecker {
            scripted_objects& owner;
            explicit speller(scripted_objects& o) : owner(o) { }
            bool IsReady() override { return owner.speller_starts; }
            void Check(const editing::document_pair&) override { ++owner.checks; }
        };
        user_dictionaries.push_back(user_dictionary);
        return std::make_unique<speller>(*this);
    }
};

// Reads a whole file through the fixture's read_file.
std::string text_of(const std::string& path) { return read_file(path); }

TEST_F(view_fixture, a_text_message_saves_its_text_and_its_markup_beside_it)
{
    auto document = open();
    // Saving to this path writes the plain text there and a companion page with the same stem and
    // .htm beside it.
    auto path = folder() + "/notes.quorbis_txt";
    ASSERT_TRUE(document->DoSave(path));
    // A new document with nothing typed saves the text "(empty)".
    EXPECT_EQ(text_of(path), "(empty)");
    auto markup = text_of(folder() + "/notes.htm");
    EXPECT_NE(markup.find("<BODY"), std::string::npos) << markup;
    EXPECT_EQ(document->GetTitle(), "Text body part");
    // The title of a text body part is fixed: neither SetTitle nor a new path name changes it.
    document->SetTitle("anything");
    document->SetPathName(path);
    EXPECT_EQ(document->GetTitle(), "Text body part");
    // The save also registers the file name with the manager under index 2, which the cleanup test
    // uses too.
    EXPECT_EQ(manager().GetDocFileName(2, false), "notes.quorbis_txt");

    pair().document->input().type_text("typed");
    // DoFileSave reuses the path DoSave stored, so the typed text replaces the file's contents.
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(text_of(path), "typed");
}

TEST_F(view_fixture, a_text_message_that_cannot_be_written_is_reported_and_its_markup_kept)
{
    auto document = open();
    pair().document->input().type_text("typed");
    // The text's place is taken by a folder: the markup an earlier save wrote is put back.
    const auto path = folder() + "/notes.quorbis_txt";
    // mark_twin marks the page as the companion of the text "earlier", so the save treats it as
    // its own page rather than a user's.
    const auto earlier = mark_twin("<html><body><pre>earlier</pre></body></html>", "earlier");
    write(folder() + "/notes.htm", earlier);
    // A directory at the text path makes the text write fail, and the message quotes the path with
    // the system's error text.
    fs::create_directory(path);
    host.expect_message("The message could not be saved: \"" + path + "\": Is a directory",
        MB_OK | platform::prompts::MB_ICONERROR, platform::ui::IDOK);
    // The failed save returns false and leaves the document modified, so the edit is not lost.
    EXPECT_FALSE(document->DoSave(path));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(text_of(folder() + "/notes.htm"), earlier);
    EXPECT_EQ(host.pending(), 0u);
}

// A page of the user's where a save puts the text's page is replaced only when the user says so.
TEST_F(view_fixture, a_text_save_asks_before_it_replaces_a_page_of_the_users)
{
    auto document = open();
    pair().document->input().type_text("typed");
    const auto path = folder() + "/notes.quorbis_txt";
    const auto page = folder() + "/notes.htm";
    // A page without the companion mark counts as the user's own, so the save must ask before
    // replacing it.
    write(page, "<html><body>My own page</body></html>");
    const auto question = page + " already exists.\nDo you want to replace it?";
    const auto yes_no = platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION;
    // No leaves both files as they were: the text file is not written either.
    host.expect_message(question, yes_no, IDNO);
    EXPECT_FALSE(document->DoSave(path));
    EXPECT_EQ(text_of(page), "<html><body>My own page</body></html>");
    EXPECT_FALSE(fs::exists(path));
    // Yes writes both files, and the page becomes the twin of the new text.
    host.expect_message(question, yes_no, IDYES);
    ASSERT_TRUE(document->DoSave(path));
    EXPECT_EQ(text_of(path), "typed");
    EXPECT_TRUE(is_twin_of(text_of(page), "typed"));
    // Its own page is replaced without a word.
    pair().document->input().type_text(" more");
    // The page now carries the mark, so a further save expects no prompt.
    ASSERT_TRUE(document->DoSave(path));
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(view_fixture, a_text_file_opens_in_its_view_as_written)
{
    // A file of the user's keeps no page beside it until saved; a body part of the message,
    // in the working folder, keeps its page once loaded.
    std::vector<std::unique_ptr<CWizardDoc>> documents;
    // Runs once in the test folder and once in the manager's temp folder, which is the working
    // folder the comment above refers to.
    for (const auto& place : {folder(), manager().GetTempFolder()}) {
        auto path = place + "/letter.quorbis_txt";
        // Tabs, blank lines, CRLF ends and the characters < and & must all come back unchanged
        // from GetPageText.
        write(path, "Dear\treader,\r\n\r\n  a < b & c\r\n");
        // The vector keeps each round's document alive; open replaces view, but the earlier
        // document stays open.
        auto& document = documents.emplace_back(open(path));
        EXPECT_EQ(view->GetPageText(false), "Dear\treader,\r\n\r\n  a < b & c\r\n");
        EXPECT_FALSE(document->IsModified());
        // Only the copy in the working folder has its companion page after opening.
        EXPECT_EQ(fs::exists(place + "/letter.htm"), place != folder()) << place;
    }
}

// A text file another program wrote, in any of its encodings: its words show right, a save of
// the untouched file writes them in UTF-8 with their line ends, and they read back the same.
TEST_F(view_fixture, a_text_file_from_windows_keeps_its_words_through_a_save)
{
    const std::string words = "Liebe Kundin,\r\nder Preis betr\xC3\xA4gt 5 \xE2\x82\xAC \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F"
                              "e, Zo\xC3\xAB\r\nh \xE2\x80\x9Cquoted\xE2\x80\x9D\r\n";
    const auto path = folder() + "/letter.quorbis_txt";
    // Each encoding writes the same words with its own leading bytes and charset; opening must
    // decode them back to the UTF-8 words.
    for (const auto& encoding : windows_encodings) {
        SCOPED_TRACE(encoding.name);
        write(path, windows_file(words, encoding));
        auto document = open(path);
        EXPECT_EQ(view->GetPageText(false), words);
        EXPECT_FALSE(document->IsModified());
        ASSERT_TRUE(document->DoFileSave());
        // The save writes plain UTF-8 with no leading mark, whatever encoding the file had.
        EXPECT_EQ(text_of(path), words);
        const auto markup = text_of(folder() + "/letter.htm");
        // In the companion page the line end inside the words appears as LF alone.
        EXPECT_NE(markup.find("betr\xC3\xA4gt 5 \xE2\x82\xAC \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F" "e, Zo\xC3\xAB\nh "), std::string::npos)
            << markup;
        auto reopened = open(path);
        EXPECT_EQ(view->GetPageText(false), words);
        // The view is released while its documents still exist, before they go out of scope at the
        // end of the round.
        view.reset();
    }
}

TEST_F(view_fixture, save_modified_follows_the_answer_and_the_mode)
{
    // Each row gives whether the text was edited, the answer to the prompt and the edit mode, then
    // SaveModified's result, whether the file still exists, and the pending-change flag and save
    // mask the manager ends with.
    const struct {
        bool modified;
        int answer;
        int mode;
        bool result;
        bool file_left;
        int pending;
        int save_mask; // a saved text body goes with the message it belongs to
    } rows[] = {
        {false, 0, 0, true, true, 0, 1},
        {false, 0, 1, true, false, 0, 1},
        {true, IDYES, 0, true, true, 1, 5},
        {true, IDYES, 1, true, true, 1, 1},
        {true, IDNO, 0, true, true, 0, 1},
        {true, IDNO, 1, true, false, 0, 1},
        {true, IDCANCEL, 0, false, true, 0, 1},
        {true, IDCANCEL, 1, false, true, 0, 1},
    };
    // For example, the row {true, IDYES, 0, ...}: the edit is saved, pending becomes 1 and the
    // mask grows from 1 to 5. In mode 1 Yes saves but leaves the mask at 1, while an unedited file
    // or a No answer removes the file. Cancel in either mode returns false and keeps the file.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.modified) + " " + std::to_string(r.answer) + " " + std::to_string(r.mode));
        context.edit_mode = r.mode;
        // The manager state is reset for each row, so every row starts from pending 0 and mask 1.
        manager().SetPendingChange(0);
        manager().set_save_mask(1);
        auto path = folder() + "/body.quorbis_txt";
        write(path, "old");
        fs::remove(folder() + "/body.htm"); // each row starts without the page an earlier one left
        auto document = open(path);
        if (r.modified) {
            pair().document->input().type_text("new");
            // The prompt is queued only for an edited document; an unedited one must be handled
            // without asking.
            host.expect_message("Save changes to Text body part?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, r.answer);
        }
        EXPECT_EQ(document->SaveModified(), r.result);
        EXPECT_EQ(fs::exists(path), r.file_left);
        EXPECT_EQ(manager().GetPendingChange(), r.pending);
        EXPECT_EQ(manager().save_mask(), r.save_mask);
        if (r.answer == IDYES)
            EXPECT_NE(text_of(path).find("new"), std::string::npos);
        EXPECT_EQ(host.pending(), 0u);
        view.reset();
    }
}

TEST_F(view_fixture, save_and_exit_closes_only_after_a_save)
{
    auto document = open();
    int closed = 0;
    document->set_close_handler([&] { ++closed; });
    pair().document->input().type_text("x");
    host.expect_file_dialog({{}, {}}); // no name: the save is cancelled
    document->OnCmdMsg(ID_SAVE_AND_EXIT);
    EXPECT_EQ(closed, 0);
    // A cancelled save neither closes the document nor marks the message pending.
    EXPECT_EQ(manager().GetPendingChange(), 0);

    // A path in a folder that does not exist makes the companion page write fail, so the message
    // names the .htm path.
    document->SetPathName(folder() + "/missing-folder/x.quorbis_txt");
    host.expect_message("The message could not be saved: \"" + folder() + "/missing-folder/x.htm\": No such file or directory",
        MB_OK | platform::prompts::MB_ICONERROR, platform::ui::IDOK);
    document->OnSaveAndExit();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(manager().GetPendingChange(), 0);

    EXPECT_EQ(manager().save_mask(), 1) << "nothing saved yet";
    document->SetPathName(folder() + "/saved.quorbis_txt");
    // With a writable path the save succeeds, so the close handler runs once and the manager
    // records the change.
    document->OnSaveAndExit();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(manager().GetPendingChange(), 1);
    EXPECT_EQ(manager().save_mask(), 5) << "the saved text body goes with the message";
    EXPECT_EQ(text_of(folder() + "/saved.quorbis_txt"), "x");
}

TEST_F(view_fixture, cancel_and_exit_asks_and_cancel_keeps_it_open)
{
    auto document = open();
    int closed = 0;
    document->set_close_handler([&] { ++closed; });
    // Unedited, Cancel and Exit closes at once without a prompt.
    document->OnCmdMsg(ID_CANCEL_AND_EXIT);
    EXPECT_EQ(closed, 1);
    pair().document->input().type_text("x");
    host.expect_message("Save changes to Text body part?", MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL);
    // Edited, the same command asks first; the Cancel answer keeps the document open.
    document->OnCancelAndExit();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(host.message_help_contexts.back(), 61699);
    // The document does not handle an unknown command id, so OnCmdMsg returns false.
    EXPECT_FALSE(document->OnCmdMsg(1234));
}

// Ctrl+S in a body's editor saves the body for the message: the message has a change to
// save, and Cancel and Exit right after closes without asking, so No cannot drop the save.
TEST_F(view_fixture, a_plain_save_of_a_body_goes_with_the_message_and_counts_as_saved)
{
    manager().SetPendingChange(0);
    manager().set_save_mask(1);
    const auto path = folder() + "/body.quorbis_txt";
    write(path, "old");
    auto document = open(path);
    int closed = 0;
    document->set_close_handler([&] { ++closed; });
    pair().document->input().type_text("new ");
    ASSERT_TRUE(document->IsModified());
    // DoFileSave on its own marks the message as changed and grows the save mask, just as Save and
    // Exit does.
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_NE(text_of(path).find("new"), std::string::npos);
    EXPECT_EQ(manager().GetPendingChange(), 1);
    EXPECT_EQ(manager().save_mask(), 5);
    // After the save the document is no longer modified.
    EXPECT_FALSE(document->IsModified());

    pair().document->input().type_text("more ");
    EXPECT_TRUE(document->IsModified()) << "an edit after the save is a change again";
    // The second save leaves nothing modified, so OnCancelAndExit closes straight away and no
    // prompt is expected.
    ASSERT_TRUE(document->DoFileSave());
    document->OnCancelAndExit();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(host.pending(), 0u);
}

TEST(body_part_menus, the_html_lite_and_text_frames_offer_save_and_exit_and_cancel_and_exit)
{
    // A user on the screen leaves a body part's editor through these, as the road's answers do.
    const auto menus = platform::ui::MenuResources::load(platform::testing::share_folder() + "/talverin/menus.txt");
    // Both frame menu ids are checked the same way.
    for (const unsigned frame_menu : {131u, 132u}) {
        auto bar = menus.make(frame_menu);
        ASSERT_TRUE(bar) << frame_menu;
        const auto* file = platform::ui::find_submenu(*bar, "&File");
        ASSERT_NE(file, nullptr) << frame_menu;
        std::vector<int> ids;
        for (const auto& item : file->items())
            ids.push_back(item.id);
        const auto save_as_at = std::find(ids.begin(), ids.end(), platform::ui::ID_FILE_SAVE_AS);
        // The distance counts Save As itself, so at least 3 means two items follow it and the
        // slice below stays in range.
        ASSERT_GE(std::distance(save_as_at, ids.end()), 3) << frame_menu;
        // The two items right after Save As must be Save and Exit, then Cancel and Exit, in that
        // order.
        EXPECT_EQ(std::vector<int>(save_as_at + 1, save_as_at + 3), (std::vector<int> {ID_SAVE_AND_EXIT, ID_CANCEL_AND_EXIT}))
            << frame_menu;
    }
}

TEST_F(view_fixture, closing_a_frame_removes_scratch_files_of_the_working_folder_only)
{
    auto user_file = folder() + "/mine.quorbis_txt";
    write(user_file, "text");
    write(folder() + "/mine.htm", "<p>text</p>");
    write(folder() + "/mine.tmp", "");
    auto document = open(user_file);
    // A user file outside the working folder keeps its text, page and .tmp file when the frame
    // closes.
    document->PreCloseFrame(2);
    EXPECT_TRUE(fs::exists(user_file));
    EXPECT_TRUE(fs::exists(folder() + "/mine.htm"));
    EXPECT_TRUE(fs::exists(folder() + "/mine.tmp"));

    // A link in the working folder goes; the file it names stays.
    auto link = manager().GetTempFolder() + "/linked.quorbis_txt";
    // The link's own path lies in the working folder while its target does not; only the link is
    // removed.
    fs::create_symlink(user_file, link);
    document->SetPathName(link);
    document->PreCloseFrame(2);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(user_file));

    auto scratch = manager().GetTempFolder() + "/qbw1.quorbis_txt";
    write(scratch, "x");
    write(manager().GetTempFolder() + "/qbw1.htm", "x");
    write(manager().GetTempFolder() + "/qbw1.tmp", "");
    document->SetPathName(scratch);
    // Edit mode 1 keeps the scratch file on close.
    context.edit_mode = 1;
    document->PreCloseFrame(2);
    EXPECT_TRUE(fs::exists(scratch));
    context.edit_mode = 0;
    // While the manager lists the scratch file under index 2, closing with 2 keeps it; closing
    // with 1 then removes the text with its .htm and .tmp siblings.
    ASSERT_TRUE(manager().SetDocFileName(2, scratch));
    document->PreCloseFrame(2);
    EXPECT_TRUE(fs::exists(scratch));
    document->PreCloseFrame(1);
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_FALSE(fs::exists(manager().GetTempFolder() + "/qbw1.htm"));
    EXPECT_FALSE(fs::exists(manager().GetTempFolder() + "/qbw1.tmp"));
}

TEST_F(view_fixture, lies_in_folder_resolves_the_folders_only)
{
    auto inner = folder() + "/inner";
    fs::create_directories(inner);
    // alias is a symlink to inner, so the folder must be resolved for the alias path to match.
    fs::create_symlink(inner, folder() + "/alias");
    EXPECT_TRUE(lies_in_folder(inner + "/a.txt", inner));
    EXPECT_TRUE(lies_in_folder(folder() + "/alias/a.txt", inner));
    // The .. component is resolved as well.
    EXPECT_TRUE(lies_in_folder(inner + "/../inner/a.txt", inner));
    // Only the folder itself counts: a file in a subfolder lies outside it.
    EXPECT_FALSE(lies_in_folder(inner + "/sub/a.txt", inner));
    EXPECT_FALSE(lies_in_folder(folder() + "/a.txt", inner));
    // An empty path or an empty folder gives false.
    EXPECT_FALSE(lies_in_folder("", inner));
    EXPECT_FALSE(lies_in_folder(inner + "/a.txt", ""));
}

TEST_F(view_fixture, an_editor_that_cannot_be_made_is_reported_once_and_the_frame_closed)
{
    factory_works = false;
    host.expect_message("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION, platform::ui::IDOK);
    auto document = open();
    // The failure is reported by one message and closes the frame once, and the view is left with
    // no site.
    EXPECT_EQ(frame.closes, 1);
    EXPECT_EQ(view->site(), nullptr);
    // Every accessor then answers empty instead of failing, and the document stays unmodified.
    EXPECT_TRUE(view->GetHTMLDocument().empty());
    EXPECT_EQ(view->GetPageText(true), "");
    EXPECT_EQ(view->GetPageHTML(1), "");
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(view_fixture, the_document_reaches_its_host_through_the_site)
{
    auto document = open<lite_document>();
    auto* site = view->site();
    ASSERT_NE(site, nullptr);
    auto* target = site->host_command_target();
    // The host command target is the view itself, so commands from the editor reach the view's
    // exec and query_status.
    ASSERT_EQ(target, view.get());

    // Status texts and progress text 27 go to pane 0; nothing, or a null text, clears it.
    site->set_status_text(std::string("Opening page..."));
    site->set_status_text(std::nullopt);
    const html::value progress("Loading 3 of 5");
    EXPECT_EQ(target->exec({}, 27, 0, &progress, nullptr), html::S_OK);
    const html::value empty_text("");
    EXPECT_EQ(target->exec({}, 27, 0, &empty_text, nullptr), html::S_OK);
    // Four entries in call order: two from set_status_text, then two from exec 27.
    EXPECT_EQ(frame.status, (std::vector<std::string> {"Opening page...", "", "Loading 3 of 5", ""}));

    // The title stays the document's.
    document->SetTitle("news.quorbis_txt");
    const html::value title("Page title");
    // Command 28 with a text returns S_OK even though the title does not change.
    EXPECT_EQ(target->exec({}, 28, 0, &title, nullptr), html::S_OK);
    EXPECT_EQ(document->GetTitle(), "news.quorbis_txt");

    struct exec_case {
        std::string_view group;
        int id;
        const html::value* in;
        html::hresult result;
    };
    const html::value number(std::int32_t {5});
    // A group other than the empty one is an unknown group; a wrong id, a missing input or a
    // number where text is expected is not supported.
    for (const auto& c : std::vector<exec_case> {{"{DE4BA900-59CA-11CF-9592-444553540000}", 27, &progress,
             html::OLECMDERR_E_UNKNOWNGROUP},
             {{}, 3, &progress, html::OLECMDERR_E_NOTSUPPORTED}, {{}, 27, nullptr, html::OLECMDERR_E_NOTSUPPORTED},
             {{}, 28, &number, html::OLECMDERR_E_NOTSUPPORTED}, {{}, 2, nullptr, html::OLECMDERR_E_NOTSUPPORTED}})
        EXPECT_EQ(target->exec(c.group, c.id, 0, c.in, nullptr), c.result) << c.id;
    // None of the refused calls reached the status bar.
    EXPECT_EQ(frame.status.size(), 4u);

    struct status_case {
        int id;
        std::uint32_t flags;
    };
    // Each id in the empty group answers S_OK and writes its flags, including 0 for unsupported
    // ids; starting from 0xFF shows the value is really written.
    for (const auto& c : std::vector<status_case> {{1, 3}, {2, 3}, {3, 3}, {27, 1}, {28, 1}, {4, 0}, {6, 0}}) {
        std::uint32_t flags = 0xFF;
        EXPECT_EQ(target->query_status({}, c.id, flags), html::S_OK);
        EXPECT_EQ(flags, c.flags) << c.id;
    }
    std::uint32_t untouched = 0xFF;
    EXPECT_EQ(target->query_status("{DE4BA900-59CA-11CF-9592-444553540000}", 1, untouched),
        html::OLECMDERR_E_UNKNOWNGROUP);
    // An unknown group returns an error and leaves the flags untouched.
    EXPECT_EQ(untouched, 0xFFu);
}

TEST_F(view_fixture, the_focus_message_and_system_errors)
{
    auto document = open<lite_document>();
    EXPECT_FALSE(pair().document->has_focus());
    view->focus_document();
    EXPECT_TRUE(pair().document->has_focus());

    host.expect_message("No such file or directory", MB_OK, platform::ui::IDOK);
    // ShowSystemError accepts a raw errno value, an hresult built from one, or a plain hresult,
    // and shows the matching system text.
    view->ShowSystemError(ENOENT);
    host.expect_message("Permission denied", MB_OK, platform::ui::IDOK);
    view->ShowSystemError(platform::com::hresult_from_system_code(EACCES));
    host.expect_message("Unspecified error", MB_OK, platform::ui::IDOK);
    view->ShowSystemError(platform::com::E_FAIL);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(view_fixture, ctrl_o_and_ctrl_s_reach_the_framework_first)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">ab</p></body></html>");
    caret_at_end_of("p");
    // Key 17 is held down for the two letter presses that follow.
    queue.set_key_state(17, true);
    EXPECT_TRUE(view->PreTranslateMessage({1, platform::ui::WM_KEYDOWN, 'S', 0}));
    EXPECT_TRUE(view->PreTranslateMessage({1, platform::ui::WM_KEYDOWN, 'O', 0}));
    // With the key held, S and O go to the frame's PreTranslateMessage first, and the frame claims
    // them.
    ASSERT_EQ(frame.translated.size(), 2u);
    queue.set_key_state(17, false);
    // With the key released, the frame is not asked, and Tab reaches the editor, which puts four
    // non-breaking spaces at the caret.
    EXPECT_TRUE(view->PreTranslateMessage({1, platform::ui::WM_KEYDOWN, 9, 0}));
    EXPECT_EQ(frame.translated.size(), 2u); // the component's Tab
    std::string html;
    by_id("p")->inner_html(html);
    EXPECT_EQ(html, "ab&nbsp;&nbsp;&nbsp;&nbsp;");
}

// A document whose save can be made to fail.
class failing_save_document final : public html::document {
public:
    explicit failing_save_document(std::unique_ptr<html::document> inner) : inner_(std::move(inner)) { }
    // Set by the test to make save return E_FAIL without calling inner_; every other member passes
    // straight through to inner_.
    bool fail = false;
    html::hresult init_new() override { return inner_->init_new(); }
    html::hresult load_file(std::string_view path) override { return inner_->load_file(path); }
    html::hresult load_url(std::string_view url) override { return inner_->load_url(url); }
    html::hresult load_bytes(std::string_view bytes, bool filter) override { return inner_->load_bytes(bytes, filter); }
    html::hresult load_bytes_read_once(std::string_view bytes, const std::function<void(std::size_t)>& read_up_to) override
    {
        return inner_->load_bytes_read_once(bytes, read_up_to);
    }
    html::hresult save(std::string_view path, bool remember) override
    {
        return fail ? html::E_FAIL : inner_->save(path, remember);
    }
    std::string current_file() const override { return inner_->current_file(); }
    bool is_dirty() const override { return inner_->is_dirty(); }
    html::hresult close(bool save) override { return inner_->close(save); }
    void discard_undo() override { inner_->discard_undo(); }
    int ready_state() const override { return inner_->ready_state(); }
    html::element_ptr body() const override { return inner_->body(); }
    html::collection_ptr all() const override { return inner_->all(); }
    html::collection_ptr forms() const override { return inner_->forms(); }
    html::collection_ptr scripts() const override { return inner_->scripts(); }
    html::collection_ptr anchors() const override { return inner_->anchors(); }
    std::shared_ptr<html::selection> selection() override { return inner_->selection(); }
    html::element_ptr active_element() const override { return inner_->active_element(); }
    void take_focus() override { inner_->take_focus(); }
    bool has_focus() const override { return inner_->has_focus(); }
    html::element_ptr element_from_point(html::point at) const override { return inner_->element_from_point(at); }
    html::hresult element_origin(const html::element_ptr& target, html::point& out) const override
    {
        return inner_->element_origin(target, out);
    }
    std::string charset() const override { return inner_->charset(); }
    html::hresult put_charset(std::string_view name) override { return inner_->put_charset(name); }
    html::markup_services& markup() override { return inner_->markup(); }
    html::command_target& command_target() override { return inner_->command_target(); }
    html::input& input() override { return inner_->input(); }
    void set_hit_test(html::hit_test_port* port) override { inner_->set_hit_test(port); }
    std::string html() const override { return inner_->html(); }

private:
    std::unique_ptr<html::document> inner_;
};

// A missing or unreadable folder sets ec and yields an end iterator, so the count is zero instead
// of an exception.
std::size_t files_in(const std::string& folder)
{
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

TEST_F(view_fixture, the_page_source_keeps_its_charset_and_leaves_no_file)
{
    failing_save_document* wrapped = nullptr;
    // The factory keeps a raw pointer to the wrapper so the test can turn on fail later; the
    // document owns the object.
    context.services.document_factory = [&](html::document_host& document_host) -> std::unique_ptr<html::document> {
        html::headless_ports ports;
        ports.queue = &pages;
        auto made = std::make_unique<failing_save_document>(html::make_headless_document(document_host, ports));
        wrapped = made.get();
        return made;
    };
    // A temporary folder of this test's own: other tests running beside it leave theirs alone.
    struct private_temp_root {
        // Installs an environment whose temp root is the test folder and puts the saved one back
        // when the scope ends, even if an assertion returns early.
        core::program_environment saved = core::current_program_environment();
        explicit private_temp_root(const std::string& root)
        {
            auto changed = saved;
            changed.temp_root = root;
            core::install_program_environment(changed);
        }
        ~private_temp_root() { core::install_program_environment(saved); }
    } temp_root(folder());
    auto document = open<lite_document>();
    load("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
         "<body><p>caf\xE9</p></body></html>");
    // Files in the temp folder are counted before and after, to show that building the source
    // leaves no file behind.
    const auto temp = core::standard_folder_path(0);
    const auto before = files_in(temp);
    auto source = view->GetPageSource();
    // The page's single non-ASCII byte appears unchanged in the source, so its charset was kept.
    EXPECT_NE(source.find("caf\xE9"), std::string::npos) << source;
    EXPECT_EQ(files_in(temp), before);

    wrapped->fail = true;
    // A failing save surfaces as com_error and still leaves no file.
    EXPECT_THROW(view->GetPageSource(), platform::com::com_error);
    EXPECT_EQ(files_in(temp), before);
    // The companion keeps what it held: the save fails before anything is written.
    auto path = folder() + "/kept.quorbis_txt";
    write(folder() + "/kept.htm", "earlier");
    document->SetPathName(path);
    host.expect_message("The message could not be saved: the HTML-lite body has no editor",
        MB_OK | platform::prompts::MB_ICONERROR, platform::ui::IDOK);
    // The save fails before writing anything: the old companion stays and no text file appears.
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(text_of(folder() + "/kept.htm"), "earlier");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(view_fixture, backspace_after_a_picture_object_selects_it_then_deletes_it)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\"><span id=\"a\">a</span><!--Quorbis-object-start-->"
         "<img quorbis_id=\"picture1\" src=\"x.gif\"><!--Quorbis-object-end--><span id=\"b\">b</span></p></body></html>");
    auto at = pair().document->markup().create_pointer();
    // The collapsed selection sits just before span b, right after the object's end marker.
    ASSERT_EQ(at->move_adjacent_to_element(by_id("b"), html::adjacency::before_begin), html::S_OK);
    auto range = pair().document->selection()->create_range();
    ASSERT_EQ(pair().document->markup().move_range_to_pointers(*at, *at, *range), html::S_OK);
    ASSERT_EQ(range->select(), html::S_OK);
    // The first Backspace (key 8) only selects the picture object and leaves it in the page.
    pair().document->input().key_down(8);
    EXPECT_EQ(pair().document->selection()->type(), "Text");
    EXPECT_NE(body_html().find("IMG"), std::string::npos);
    // The second removes the object together with its start and end comment markers.
    pair().document->input().key_down(8);
    EXPECT_EQ(body_html(), "<P id=\"p\"><SPAN id=\"a\">a</SPAN><SPAN id=\"b\">b</SPAN></P>");
}

TEST_F(view_fixture, cut_copy_and_paste_follow_an_object_at_the_point_but_undo_does_not)
{
    auto document = open<lite_document>();
    load("<html><body><object id=\"o\" classid=\"x\"></object><p id=\"p\">x</p></body></html>");
    // A hit test port that returns whatever element the test puts in under.
    struct hit final : html::hit_test_port {
        html::element_ptr under;
        html::element_ptr element_at(html::point) override { return under; }
    } port;
    port.under = by_id("o");
    pair().document->set_hit_test(&port);
    // A context menu over the object makes cut, copy and paste act on it, while undo and redo stay
    // disabled.
    ASSERT_TRUE(view->site()->show_context_menu({3, 4}));
    for (auto [id, enabled] : {std::pair {ID_EDIT_CUT, true}, {ID_EDIT_COPY, true}, {ID_EDIT_PASTE, true},
             {ID_EDIT_UNDO, false}, {ID_EDIT_REDO, false}}) {
        platform::ui::CmdUI ui;
        ui.id = id;
        view->commands().update(ui);
        EXPECT_EQ(ui.enabled, enabled) << id;
    }
    // With a plain paragraph under the point and nothing selected, cut is disabled again.
    port.under = by_id("p");
    platform::ui::CmdUI cut;
    cut.id = ID_EDIT_CUT;
    view->commands().update(cut);
    EXPECT_FALSE(cut.enabled); // nothing selected
    // The port is a local, so it is detached before the test ends.
    pair().document->set_hit_test(nullptr);
}

// A cut of a link's whole text (as Home and Shift+End select a line holding it) takes the
// object with its markers: an emptied link would still be sent.
TEST_F(view_fixture, cutting_a_links_whole_text_takes_its_object)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">ab<!--Quorbis-object-start--><a href=\"(qb_sendafriend)\" id=\"a\" "
         "quorbis_id=\"sendfriend1\">link</a><!--Quorbis-object-end-->cd</p></body></html>");
    auto& markup = pair().document->markup();
    auto from = markup.create_pointer();
    auto to = markup.create_pointer();
    // The range runs from just inside the link's start to just inside its end, covering its whole
    // text.
    ASSERT_EQ(from->move_adjacent_to_element(by_id("a"), html::adjacency::after_begin), html::S_OK);
    ASSERT_EQ(to->move_adjacent_to_element(by_id("a"), html::adjacency::before_end), html::S_OK);
    auto range = pair().document->selection()->create_range();
    ASSERT_EQ(markup.move_range_to_pointers(*from, *to, *range), html::S_OK);
    ASSERT_EQ(range->select(), html::S_OK);
    view->commands().execute(ID_EDIT_CUT);
    // The cut removes the link and both marker comments, joining ab and cd.
    EXPECT_EQ(body_html(), "<P id=\"p\">abcd</P>");
}

TEST_F(view_fixture, the_context_menu_choice_reaches_the_frame)
{
    auto menus = platform::ui::MenuResources::load(platform::testing::share_folder() + "/talverin/menus.txt");
    context.services.menus = &menus;
    auto document = open();
    // The host's next popup returns 32777 as the chosen item.
    host.popup_answers.push_back(32777);
    pair().document->input().context_menu({10, 20});
    ASSERT_EQ(host.popups_shown.size(), 1u);
    EXPECT_NE(host.popups_shown[0].find(32777), nullptr);
    EXPECT_EQ(host.popups_shown[0].find(32772), nullptr); // the text menu has no picture
    // The chosen id reaches the frame through OnCmdMsg.
    EXPECT_EQ(frame.routed, (std::vector<int> {32777}));
    pair().document->input().context_menu({10, 20}); // dismissed
    // With no answer queued, the second popup routes nothing.
    EXPECT_EQ(frame.routed.size(), 1u);
}

TEST(list_insert, numbers_follow_the_largest_marker)
{
    // Each row gives the current counter, the page text, and the number expected next.
    const struct {
        std::int32_t counter;
        const char* text;
        std::int32_t next;
    } rows[] = {
        {0, "", 1},
        {4, "", 5},
        {4, "see (I7) and (I12) here", 13},
        {9, "plain text", 1},
        {0, "(I99999999999) then (I3)", 4},
        {0, "(I2147483647)", 1},
        {0, "(Iabc) (I", 1},
        {0, "(I5 unterminated", 1},
        {0, "(I05)", 6},
    };
    // Empty text continues the counter (4 gives 5). Text with markers takes the largest plus one
    // (7 and 12 give 13). Text without a valid marker starts at 1, even with counter 9. A marker
    // too large for int32 is skipped, so 3 wins and gives 4; the int32 maximum yields 1; a leading
    // zero still reads as decimal (05 gives 6).
    for (const auto& r : rows)
        EXPECT_EQ(next_list_insert_number(r.counter, r.text), r.next) << r.text;
}

TEST_F(view_fixture, the_list_insert_command_pastes_the_next_marker)
{
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">(I7)(I12)</p></body></html>");
    caret_at_end_of("p");
    view->commands().execute(ID_INSERT_LIST_ELEMENT);
    EXPECT_NE(body_html().find("(I13)"), std::string::npos) << body_html();
    // The command stores the number it used in the context's counter.
    EXPECT_EQ(context.list_insert_counter, 13);
    // Loading a blank page resets the counter to 0.
    view->LoadBlankPage();
    pages.run_pending();
    EXPECT_EQ(context.list_insert_counter, 0);
}

TEST_F(view_fixture, view_source_opens_one_file_that_goes_at_exit)
{
    auto document = open<lite_document>();
    load("<html><body><p>a b</p></body></html>");
    view->commands().execute(ID_VIEW_SOURCE);
    ASSERT_EQ(host.shell_opened.size(), 1u);
    const auto& file = host.shell_opened[0];
    // The source is written to a .txt file that is opened through the shell and registered in
    // temporary_paths, so delete_all removes it.
    EXPECT_EQ(fs::path(file).extension(), ".txt");
    EXPECT_NE(text_of(file).find("<P>a b</P>"), std::string::npos) << text_of(file);
    auto later = context.temporary_paths.paths();
    EXPECT_NE(std::find(later.begin(), later.end(), file), later.end());
    context.temporary_paths.delete_all();
    EXPECT_FALSE(fs::exists(file));

    // When the shell open fails, the view shows the host's string 20990 as a warning.
    host.shell_open_works = false;
    host.expect_message(host.strings().text(20990), MB_OK | MB_ICONEXCLAMATION, platform::ui::IDOK);
    view->commands().execute(ID_VIEW_SOURCE);
    EXPECT_EQ(host.pending(), 0u);
    context.temporary_paths.delete_all();
}

TEST_F(view_fixture, preview_and_spelling_wait_for_their_services)
{
    // text_preview_html escapes < and & and turns CRLF into <br>.
    EXPECT_EQ(text_preview_html("a<b & c\r\nd"), "a&lt;b &amp; c<br>d");
    auto document = open<lite_document>();
    load("<html><body><pre>a&lt;b &amp; c\nd</pre></body></html>");
    // Before view_objects is set, all four commands are disabled.
    for (int id : {ID_PREVIEW_AS_TEXT, ID_CHECK_SPELLING, ID_INSERT_PICTURE, ID_INSERT_BOOKMARK}) {
        platform::ui::CmdUI ui;
        ui.id = id;
        view->commands().update(ui);
        EXPECT_FALSE(ui.enabled) << id;
    }
    scripted_objects objects;
    context.view_objects = &objects;
    platform::ui::CmdUI preview;
    preview.id = ID_PREVIEW_AS_TEXT;
    view->commands().update(preview);
    EXPECT_TRUE(preview.enabled);
    view->commands().execute(ID_PREVIEW_AS_TEXT);
    ASSERT_EQ(objects.previews.size(), 1u);
    EXPECT_EQ(objects.previews[0].first, "a&lt;b &amp; c<br>d");
    // The preview receives the page's text as escaped markup under a fixed title.
    EXPECT_EQ(objects.previews[0].second, "Text Document Preview");

    // The frame's view area is passed through: none at first, then the rectangle the test sets.
    EXPECT_EQ(objects.preview_areas[0], std::nullopt);
    frame.area = platform::ui::rect {10, 20, 610, 420};
    view->commands().execute(ID_PREVIEW_AS_TEXT);
    EXPECT_EQ(objects.preview_areas[1], frame.area);

    view->commands().execute(ID_CHECK_SPELLING);
    EXPECT_EQ(objects.checks, 1);
    // The speller's user dictionary is user.dic in the data location.
    EXPECT_EQ(objects.user_dictionaries[0], context.services.locations.data + "/user.dic");
    objects.speller_starts = false;
    // When the speller is not ready, no check runs and the host beeps once.
    view->commands().execute(ID_CHECK_SPELLING);
    EXPECT_EQ(objects.checks, 1);
    EXPECT_EQ(host.beeps, 1);
    // view_objects points at a local, so it is cleared before the test ends.
    context.view_objects = nullptr;
}

TEST_F(view_fixture, a_finished_download_takes_the_place_of_its_picture)
{
    auto document = open<lite_document>();
    load("<html><body><img id=\"a\" quorbis_id=\"picture3\" src=\"http://h/a.gif\">"
         "<a id=\"l\" quorbis_id=\"clickto4\" href=\"x\"><img id=\"b\" src=\"http://h/b.gif\"></a></body></html>");
    auto inside = manager().GetTempFolder() + "/a.gif";
    EXPECT_EQ(view->PutDownloadedFile(0, 3, inside, ""), 1);
    html::value src;
    by_id("a")->get_attribute("src", src);
    EXPECT_EQ(src.to_text(), "a.gif");
    EXPECT_EQ(view->PutDownloadedFile(3, 4, "/elsewhere/b c.gif", ""), 1);
    by_id("b")->get_attribute("src", src);
    EXPECT_EQ(src.to_text(), "file:///elsewhere/b c.gif");
    // An id with no matching object, or -1 as the first argument, returns 0.
    EXPECT_EQ(view->PutDownloadedFile(0, 99, inside, ""), 0);
    EXPECT_EQ(view->PutDownloadedFile(-1, 3, inside, ""), 0);

    // The records follow the names the downloads chose, which may differ from the names
    // given when the objects were made (taken meanwhile, or one name for two addresses).
    const auto temp = manager().GetTempFolder();
    auto& known = manager().dictionary().known(0);
    known.pictures[3].source = temp + "/[pull name=ok_2.gif]";
    auto& pulls = manager().dictionary().known(1).pullfiles; // the lite message's own
    pulls[5].file.source = temp + "/[pull name=ok.gif]";
    pulls[5].picture.source = temp + "/[pull name=ok.gif]";
    // The completion rewrites the picture record's source, and its title, to the name the download
    // actually used.
    EXPECT_EQ(view->PutDownloadedFile(0, 3, temp + "/[pull name=ok(0).gif]", ""), 1);
    EXPECT_EQ(known.pictures[3].source, temp + "/[pull name=ok(0).gif]");
    EXPECT_EQ(known.pictures[3].title, "ok(0).gif");
    // For a pull file, the last argument names the pull file, whose title follows it, while the
    // picture record takes the downloaded picture's name.
    view->PutDownloadedFile(2, 5, temp + "/[pull name=ok(1).gif]", temp + "/[pull name=ok.gif]");
    EXPECT_EQ(pulls[5].file.title, "ok.gif");
    EXPECT_EQ(pulls[5].picture.title, "ok(1).gif");

    // A completion that finds its picture showing the file already makes no edit.
    const auto pair = view->GetHTMLDocument();
    pair.document->discard_undo();
    // Repeating a completion whose src already matches leaves undo disabled after discard_undo, so
    // no edit was made.
    EXPECT_EQ(view->PutDownloadedFile(0, 3, temp + "/[pull name=ok(0).gif]", ""), 1);
    std::uint32_t undo = 0;
    ASSERT_EQ(pair.target->query_status(html::edit_command_group, static_cast<int>(html::command::undo), undo), html::S_OK);
    EXPECT_FALSE(undo & html::OLECMDF_ENABLED);
}

}
}

namespace shell::testing {
namespace {

using platform::ui::MB_ICONEXCLAMATION;
using platform::ui::MB_OK;

TEST_F(view_fixture, the_manager_opens_a_text_message_with_its_view)
{
    // Registers the text document kind, so context.document_factories[2] can build it for the
    // template.
    install_text_document(context, [this] { return &manager(); });
    platform::ui::DocManager documents;
    // A template for menu 132 with the text file filter; opening a matching file makes a document
    // and its view.
    documents.AddDocTemplate(std::make_unique<platform::ui::DocTemplate>(132, "\nText\nText\nText\n.quorbis_txt\n\n",
        context.document_factories[2]));
    auto path = folder() + "/notes.quorbis_txt";
    write(path, "hello\r\nworld");
    ASSERT_EQ(documents.open_document_file(path), platform::ui::DocManager::Outcome::opened);
    // The view's page work is drained before its text is read.
    pages.run_pending();
    auto* document = dynamic_cast<CWizardDoc*>(documents.current_document());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(documents.current_views().size(), 1u);
    auto* opened = document->FindWizardView();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetDocument(), document);
    EXPECT_EQ(opened->GetPageText(false), "hello\r\nworld");
    EXPECT_EQ(document->GetTitle(), "Text body part");

    factory_works = false;
    host.expect_message("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION, platform::ui::IDOK);
    // A failing factory reports once and returns failed, and the earlier document stays current.
    EXPECT_EQ(documents.open_document_file(path), platform::ui::DocManager::Outcome::failed);
    EXPECT_EQ(documents.current_document(), document); // the open one stays
    EXPECT_EQ(host.pending(), 0u);
}

}
}

namespace shell::testing {
namespace {

// Downloads as the download service would be asked for them.
class recording_downloads final : public DownloadStarter {
public:
    // One line per request, built from the arguments so tests compare whole requests as strings;
    // serials collects each request's document serial.
    std::vector<std::string> started;
    std::vector<std::uint64_t> serials;
    void start_object(const std::string& local_path, const std::string& address, std::int32_t id, int kind, bool refresh,
        std::uintptr_t notify_window, std::uint64_t document_serial) override
    {
        serials.push_back(document_serial);
        started.push_back("object " + local_path + " " + address + " " + std::to_string(id) + " " + std::to_string(kind)
            + " " + std::to_string(refresh) + " " + std::to_string(notify_window));
    }
    void start_pull_file(const std::string& pull_path, const std::string& picture_path, const std::string& pull_address,
        const std::string& picture_address, std::int32_t id, bool, bool, std::uintptr_t,
        std::uint64_t document_serial) override
    {
        serials.push_back(document_serial);
        started.push_back("pull [" + pull_path + "][" + picture_path + "][" + pull_address + "][" + picture_address
            + "] " + std::to_string(id));
    }
};

// Insert dialogs that answer OK with a fixed choice.
class accepting_dialogs final : public ViewObjectServices {
public:
    // Returned from every insert dialog; its fields decide what the view writes and what it
    // downloads.
    InsertChoice choice;
    std::vector<int> asked;
    // Every command counts as available and every dialog accepts.
    bool has(int) const override { return true; }
    std::optional<InsertChoice> run_insert_dialog(int command, int, const editing::document_pair&) override
    {
        asked.push_back(command);
        return choice;
    }
    int run_bookmark_dialog(const editing::document_pair&, std::string&, html::element_ptr&) override { return 2; }
    bool has_click_to_talk(int, const editing::document_pair&) override { return true; }
    bool run_click_to_talk_dialog(int, const editing::document_pair&, CWizardConfig&) override { return true; }
    void show_text_preview(const std::string&, const std::string&, const std::optional<platform::ui::rect>&) override { }
    // No speller is made.
    std::unique_ptr<editing::CSpellChecker> make_speller(int, const std::string&, int) override { return nullptr; }
};

TEST_F(view_fixture, downloads_start_for_internet_addresses_and_missing_files)
{
    recording_downloads downloads;
    context.download_starter = &downloads;
    auto document = open();
    auto existing = folder() + "/have.gif";
    write(existing, "GIF89a");
    view->StartObjectDownload(folder() + "/new.gif", "http://host/new.gif", 3, 0, false);
    view->StartObjectDownload(existing, "http://host/have.gif", 4, 0, false);
    view->StartObjectDownload(existing, "http://host/have.gif", 5, 4, true);
    view->StartObjectDownload(folder() + "/local.gif", "/pictures/local.gif", 6, 0, true);
    view->StartObjectDownload(folder() + "/mail.gif", "mailto:a@b", 7, 5, true);
    view->StartPullFileDownload(folder() + "/p.zip", existing, "https://host/p.zip", "http://host/have.gif", 8, false,
        false);
    view->StartPullFileDownload(existing, existing, "http://host/have.gif", "http://host/have.gif", 9, false, false);
    // Object downloads start only for a new file with an internet address and for an existing file
    // asked with refresh; an existing file without refresh, a local path and a mailto address
    // start none. For a pull file an existing picture is left out of the request, with its path
    // and address empty, and when both files exist nothing starts.
    EXPECT_EQ(downloads.started, (std::vector<std::string> {
                                     "object " + folder() + "/new.gif http://host/new.gif 3 0 0 77",
                                     "object " + existing + " http://host/have.gif 5 4 1 77",
                                     "pull [" + folder() + "/p.zip][][https://host/p.zip][] 8",
                                 }));
    // Each download carries the serial of the document that asked for it.
    EXPECT_EQ(downloads.serials, std::vector<std::uint64_t>(3, document->serial()));
    // Cleared because downloads is a local.
    context.download_starter = nullptr;
}

TEST_F(view_fixture, a_text_message_takes_the_plain_reference_of_a_link)
{
    accepting_dialogs dialogs;
    dialogs.choice.reference_text = "mailto:a@b?subject=x&y";
    context.view_objects = &dialogs;
    auto path = folder() + "/t.quorbis_txt";
    write(path, "start");
    auto document = open(path);
    // In a text message the mailto choice goes in as plain reference text, not as an A element.
    view->commands().execute(ID_INSERT_MAILTO);
    EXPECT_EQ(dialogs.asked, (std::vector<int> {ID_INSERT_MAILTO}));
    EXPECT_NE(view->GetPageText(false).find("mailto:a@b?subject=x&y"), std::string::npos) << view->GetPageText(false);
    EXPECT_EQ(body_html().find("<A"), std::string::npos) << body_html();
    context.view_objects = nullptr;
}

TEST_F(view_fixture, a_picture_is_written_marked_and_fetched)
{
    accepting_dialogs dialogs;
    recording_downloads downloads;
    // The write callback sets src and the object id on the new element and reports success only if
    // both calls succeed.
    dialogs.choice.write = [](const editing::document_pair&, const html::element_ptr& element, InsertChoice&) {
        return !html::failed(element->set_attribute("src", html::value(std::string("http://host/p.gif"))))
            && !html::failed(element->set_attribute("quorbis_id", html::value(std::string("picture2"))));
    };
    // The download request the view is expected to start after it inserts the picture.
    dialogs.choice.object_download = InsertChoice::Download {folder() + "/p.gif", "http://host/p.gif", false};
    dialogs.choice.object_id = 2;
    context.view_objects = &dialogs;
    context.download_starter = &downloads;
    auto document = open<lite_document>();
    load("<html><body><p id=\"p\">x</p></body></html>");
    caret_at_end_of("p");
    view->commands().execute(ID_INSERT_PICTURE);
    // The picture goes in at the caret, wrapped in the object start and end comments.
    EXPECT_EQ(body_html(), "<P id=\"p\">x<!--Quorbis-object-start--><IMG src=\"http://host/p.gif\" quorbis_id=\"picture2\">"
                           "<!--Quorbis-object-end--></P>");
    EXPECT_EQ(downloads.started, (std::vector<std::string> {"object " + folder() + "/p.gif http://host/p.gif 2 0 0 77"}));

    // A click-to-talk form already in the page is refused with its message.
    host.expect_message("Click-To-Talk Form already exists in the document", MB_OK, platform::ui::IDOK);
    // With has_click_to_talk answering true, the insert is refused with the message queued above.
    view->commands().execute(ID_INSERT_C2T_FORM);
    EXPECT_EQ(host.pending(), 0u);
    context.view_objects = nullptr;
    context.download_starter = nullptr;
}

}
}
