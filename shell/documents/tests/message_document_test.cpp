/*
 * Drives message documents end to end through the fixture's application, fake view and scripted
 * host. Every dialog, file prompt and message box that a step should raise is queued on the host
 * before the call, and host.pending() being 0 afterwards shows that none went unshown. Saves are
 * checked through the anchor page, the companion _files folder with its bodies, the body-parts
 * file and the manifest, which reopening reads back. Failing opens and saves must name their
 * reason and leave both the open message and the files on disk as they were. Imports, save masks,
 * click-to pages, templates, and job export and import are covered the same way.
 */
#include "message_document_fixture.h"

#include "platform/ui/testing/scripted_host.h"
#include "shell/documents/document_layout.h"
#include "shell/documents/save_options_panel.h"
#include "shell/package/job_commands.h"
#include "platform/ui/frame_resources.h"
#include "objects/shell_text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <sstream>

namespace shell {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ImpossibleInteraction;
using testing::message_document_fixture;
using testing::snapshot_document;

namespace fs = std::filesystem;

// The two pages differ in one word, so view.shown or a body file shows which save or open it came
// from.
const std::string page_1 = "<html><body><p>version 1</p></body></html>";
const std::string page_2 = "<html><body><p>version 2</p></body></html>";

// Keeps each dispatched job instead of sending it, so a test can count the jobs a command
// produced.
struct recording_dispatcher final : broadcast::BroadcastDispatcher {
    std::vector<broadcast::broadcast_ref> jobs;
    void DispatchBroadcast(broadcast::broadcast_ref job) override { jobs.push_back(std::move(job)); }
};

struct message_document : message_document_fixture, ::testing::Test {
    // Builds a message box's expected text from the host's string table and the same arguments the
    // document passes, so checks follow the string resources rather than copies of them.
    std::string text(unsigned id, const std::vector<std::string>& arguments = {})
    {
        return platform::ui::format_message(host.strings().text(id), arguments);
    }

    // Writes page_1 as a plain page and opens it; with edit mode 2 set first, it is the page whose
    // close prompt is tested.
    bool open_clickto()
    {
        write_file(path("page.htm"), page_1);
        return open(path("page.htm"));
    }
};

TEST_F(message_document, saved_message_opens_again_and_file_new_empties_it)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    // The saved page goes to Message_Files/Message_Body.htm in the companion folder, while the
    // anchor file is a results page titled with the project name.
    EXPECT_EQ(read_file(files.companion + "/Message_Files/Message_Body.htm"), page_1);
    EXPECT_NE(read_file(files.anchor).find("<title>Quorbis Save Results for project 'news'</title>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(files.body_parts));
    EXPECT_TRUE(fs::is_regular_file(files.manifest));
    // The document's path is the anchor page, and its title is the base name without .htm.
    EXPECT_EQ(doc().GetPathName(), files.anchor);
    EXPECT_EQ(doc().GetTitle(), "news");
    EXPECT_FALSE(doc().IsModified());
    EXPECT_TRUE(doc().HasMessageParts());

    // File New empties the base path, saved page, source name and parts, so nothing of news leaks
    // into the checks that follow.
    new_document();
    EXPECT_EQ(doc().base_path(), "");
    EXPECT_TRUE(doc().saved_page().empty());
    EXPECT_EQ(doc().source_name(), "");
    EXPECT_FALSE(doc().HasMessageParts());

    ASSERT_TRUE(open(files.anchor));
    EXPECT_EQ(doc().base_path(), path("news"));
    EXPECT_TRUE(doc().saved_page().is(page_1));
    EXPECT_EQ(view.shown, page_1);
    EXPECT_FALSE(doc().IsModified());
    // Changing only the view's page marks the document modified, with no flag set, so IsModified
    // compares the view with the saved page.
    view.page = page_2;
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(message_document, the_attachment_command_marks_the_message_changed_only_after_a_change)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    ASSERT_FALSE(doc().IsModified());
    // Confirming the attachment dialog without adding a file leaves the message unmodified.
    host.expect_dialog(219, [](DialogDriver& d) { d.ok(); });
    ASSERT_TRUE(doc().commands().execute(ID_PUSH_FILES));
    EXPECT_FALSE(doc().IsModified());

    // attach() writes the file and scripts the dialog and file prompt; the dictionary then holds
    // one push file, a copy with the same content under the manager's temporary folder.
    ASSERT_TRUE(attach("agenda.pdf", "pdf"));
    EXPECT_TRUE(doc().IsModified());
    ASSERT_EQ(manager().dictionary().push_files().size(), 1u);
    EXPECT_EQ(read_file(manager().dictionary().push_files()[0].path), "pdf");
    EXPECT_TRUE(manager().dictionary().push_files()[0].path.starts_with(manager().GetTempFolder()));
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, opening_b_after_a_gives_b_and_a_failed_open_keeps_a)
{
    ASSERT_TRUE(save_as("a.htm", page_1));
    ASSERT_TRUE(save_as("b.htm", page_2));
    ASSERT_TRUE(open(path("a.htm")));
    ASSERT_TRUE(open(path("b.htm")));
    EXPECT_EQ(doc().base_path(), path("b"));
    EXPECT_EQ(view.shown, page_2);

    // A missing file (a recent file gone) is told, not dropped in silence.
    host.expect_message(text(34986, {path("missing.htm"), "there is no such file"}),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    // The failed open shows one error box with the path and the reason, and b stays the open
    // document.
    EXPECT_FALSE(open(path("missing.htm")));
    EXPECT_EQ(doc().base_path(), path("b"));
}

TEST_F(message_document, body_parts_without_their_folder_fail_and_stay)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    // With the companion folder gone, the open fails and names both paths; the body-parts file is
    // left exactly as it was.
    fs::remove_all(files.companion);
    const auto body_parts = read_file(files.body_parts);
    host.expect_message(text(34981, {files.companion, files.body_parts}), platform::ui::MB_OK | platform::ui::MB_ICONERROR,
        platform::ui::IDOK);
    EXPECT_FALSE(open(files.anchor));
    EXPECT_EQ(read_file(files.body_parts), body_parts);
}

TEST_F(message_document, a_message_moved_away_with_its_folder_is_told_as_a_missing_file)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    fs::create_directory(path("elsewhere"));
    // Anchor and companion move together, but the body-parts file stays, so opening the old anchor
    // path must be told as a missing file rather than as damage.
    fs::rename(files.anchor, path("elsewhere/news.htm"));
    fs::rename(files.companion, path("elsewhere/news_files"));
    const auto body_parts = read_file(files.body_parts);
    host.expect_message(text(34982, {files.anchor, files.companion, files.body_parts}),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    EXPECT_FALSE(open(files.anchor));
    EXPECT_EQ(read_file(files.body_parts), body_parts);
}

TEST_F(message_document, damaged_body_parts_are_not_opened_and_the_message_stays_whole)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    const auto whole = read_file(files.body_parts);
    // Three damaged contents: one cut before the first "version" so the HTML body section lacks
    // its end marker, one empty, and twelve bytes with no body part, built with an explicit length
    // so that the embedded zero byte stays in the string.
    const struct {
        std::string written;
        std::string told;
    } damages[] = {
        // Cut inside the HTML body: its section has no end marker.
        {whole.substr(0, whole.find("version")), "is cut short"},
        {"", "is damaged: it is empty"},
        {std::string("\x7F\0<\x91garbage", 12), "is damaged: it holds no body part"},
    };
    for (const auto& damage : damages) {
        write_file(files.body_parts, damage.written);
        // Each case starts from File New, so a failed open can be seen keeping the base path
        // empty, and it snapshots the files first to show that the open wrote nothing.
        new_document();
        const auto before = snapshot_document(files);
        host.expect_message(text(34986, {files.anchor, "its body-parts file " + files.body_parts + " " + damage.told}),
            platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
        EXPECT_FALSE(open(files.anchor));
        EXPECT_EQ(doc().base_path(), "");
        EXPECT_EQ(snapshot_document(files), before);
        // A damaged body-parts file must not be used to overwrite the page already saved in the
        // companion.
        EXPECT_EQ(read_file(files.companion + "/Message_Files/Message_Body.htm"), page_1);
    }
}

TEST_F(message_document, a_body_parts_file_that_cannot_be_read_is_not_opened_as_an_empty_message)
{
    // Permission bits do not stop the superuser, so the open would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file";
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    new_document();
    const auto before = snapshot_document(files);
    // With no permission bits the file exists but cannot be opened, which must be told as a read
    // error and not taken as an empty message.
    fs::permissions(files.body_parts, fs::perms::none);
    host.expect_message(
        text(34986, {files.anchor, "its body-parts file " + files.body_parts + " cannot be read: Permission denied"}),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    EXPECT_FALSE(open(files.anchor));
    // Rights are given back before the snapshot, which has to read the file again.
    fs::permissions(files.body_parts, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(doc().base_path(), "");
    EXPECT_EQ(snapshot_document(files), before);
}

TEST_F(message_document, a_message_whose_body_cannot_be_loaded_says_why)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    const auto working = manager().GetTempFolder();
    const struct {
        const char* name;
        std::function<void()> damage;
        std::string told;
        std::function<void()> mend;
    } causes[] = {
        {"working folder gone", [&] { fs::remove_all(working); }, "no body file can be made in " + working,
            [&] { fs::create_directories(working); }},
        {"no HTML body",
            [&] {
                // Only a kind 2 section stands between its two markers, so the file is well formed
                // yet holds no HTML body.
                write_file(files.body_parts, std::string(body_part_marker(2, false)) + "\ntext\n"
                        + std::string(body_part_marker(2, true)) + "\n");
            },
            "its body-parts file " + files.body_parts + " holds no HTML body", [] {}},
    };
    // Each cause is applied after File New and then undone by its mend step, so the working folder
    // exists again for the next cause and for the rest of the fixture.
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.name);
        new_document();
        cause.damage();
        host.expect_message(text(34986, {files.anchor, cause.told}), platform::ui::MB_OK | platform::ui::MB_ICONERROR,
            platform::ui::IDOK);
        EXPECT_FALSE(open(files.anchor));
        EXPECT_EQ(doc().base_path(), "");
        cause.mend();
    }
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, a_page_the_child_editors_cannot_read_is_not_opened_and_says_why)
{
    // A folder whose name looks like a file with an extension.
    fs::create_directories(path("folder.greetings"));
    const struct {
        int mode;
        std::string page;
        std::string told;
    } pages[] = {
        {2, path("missing.htm"), "there is no such file"},
        {2, folder_path, "is a folder, not a file"},
        {1, path("folder.greetings"), "is a folder, not a file"},
    };
    // Each page is opened in its row's mode, and the reason in the box is what the child editors
    // would meet; the mode goes back to 0 after the loop.
    for (const auto& [mode, page, told] : pages) {
        SCOPED_TRACE(page);
        context.edit_mode = mode;
        host.expect_message(text(34986, {page, told}), platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
        EXPECT_FALSE(open(page));
    }
    context.edit_mode = 0;
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, a_message_whose_object_file_was_removed_opens_without_it_and_says_so)
{
    write_file(path("photo.gif"), "gif");
    // The picture is put under id 1 in both the referenced and the known maps of kind 0, matching
    // the picture1 id that the page carries.
    auto& picture = manager().dictionary().referenced(0).pictures[1];
    picture.title = "photo.gif";
    picture.source = path("photo.gif");
    manager().dictionary().known(0).pictures[1] = picture;
    const std::string page = "<html><body><p>with a picture</p><!--Quorbis-object-start--><IMG src=\"" + path("photo.gif")
        + "\" quorbis_id=\"picture1\"><!--Quorbis-object-end--></body></html>";
    ASSERT_TRUE(save_as("news.htm", page));
    const auto files = files_of(path("news"));
    // Saving copies the picture into the companion's Pull_Files; without that copy the next open
    // warns with the missing path on its own line, yet still succeeds and loads the body.
    const auto pulled = files.companion + "/Pull_Files/photo.gif";
    ASSERT_TRUE(fs::is_regular_file(pulled));
    fs::remove(pulled);
    new_document();
    host.expect_message(text(34988, {files.anchor, "\n\"" + pulled + "\": No such file or directory"}),
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    ASSERT_TRUE(open(files.anchor));
    EXPECT_NE(read_file(manager().GetDocFileName(0, true)).find("with a picture"), std::string::npos);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, a_picture_whose_download_never_arrived_is_left_out_of_the_save_which_says_so)
{
    write_file(path("photo.gif"), "gif");
    auto& pictures = manager().dictionary().referenced(0).pictures;
    pictures[1].title = "photo.gif";
    pictures[1].source = path("photo.gif");
    pictures[2].title = "far.gif";
    pictures[2].source = manager().GetTempFolder() + "/[pull name=far.gif]"; // its download failed
    manager().dictionary().known(0).pictures = pictures;
    const std::string page = "<html><body><p>two pictures</p><!--Quorbis-object-start--><IMG src=\"" + path("photo.gif")
        + "\" quorbis_id=\"picture1\"><!--Quorbis-object-end--><!--Quorbis-object-start--><IMG src=\""
        + pictures[2].source.str() + "\" quorbis_id=\"picture2\"><!--Quorbis-object-end--></body></html>";
    // The warning lists each left-out title on its own line; the save still succeeds, copies
    // photo.gif and writes no far.gif.
    host.expect_message(text(34990, {"\nfar.gif"}), platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION,
        platform::ui::IDOK);
    ASSERT_TRUE(save_as("news.htm", page));
    const auto files = files_of(path("news"));
    EXPECT_EQ(read_file(files.companion + "/Pull_Files/photo.gif"), "gif");
    EXPECT_FALSE(fs::exists(files.companion + "/Pull_Files/far.gif"));
    EXPECT_NE(read_file(files.companion + "/Message_Files/Message_Body.htm").find("two pictures"), std::string::npos);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, an_imported_page_is_a_new_message_without_the_objects_of_the_one_open_before)
{
    // The open message gets a push file and a click-to record before it is saved as a.htm, so the
    // import can be checked for dropping them.
    ASSERT_TRUE(attach("agenda.pdf", "pdf"));
    auto& clicktos = manager().dictionary().known(0).clicktos;
    clicktos[1].file.title = "offer.html";
    clicktos[1].file.source = path("offer.html");
    ASSERT_TRUE(save_as("a.htm", page_1));
    const auto attachment_copy = manager().dictionary().push_files().at(0).path;

    // An import that fails keeps the open message's objects, and the user is told why.
    write_file(path("plain.htm"), "<html><body><p><a href=\"index.html\">Up</a></p></body></html>");
    // The seam makes every import fail with its reason; the import is accepted in dialog 265, then
    // fails, and the message keeps its push file and click-to record.
    context.document_seams.import_page = [](const std::string&) { return page_import {std::nullopt, "it is broken"}; };
    host.expect_dialog(265, [](DialogDriver& d) { d.click(6); });
    host.expect_message(text(34986, {path("plain.htm"), "it is broken"}), platform::ui::MB_OK | platform::ui::MB_ICONERROR,
        platform::ui::IDOK);
    EXPECT_FALSE(open(path("plain.htm")));
    EXPECT_EQ(manager().dictionary().push_files().size(), 1u);
    EXPECT_EQ(manager().dictionary().known(0).clicktos.count(1), 1u);
    context.document_seams.import_page = nullptr;

    // The import is a new message: it takes none of the earlier message's save choices.
    manager().include_body_in_save_mask(2);
    host.expect_dialog(265, [](DialogDriver& d) { d.click(6); });
    ASSERT_TRUE(open(path("plain.htm")));
    EXPECT_EQ(manager().save_mask(), 1);
    EXPECT_TRUE(manager().dictionary().push_files().empty());
    EXPECT_TRUE(manager().dictionary().known(0).clicktos.empty());
    // Dropping the earlier message's objects also deletes its working copy of the attachment,
    // while the copy saved with a.htm in a_files/Push_Files stays.
    EXPECT_FALSE(fs::exists(attachment_copy)) << "the earlier message's working copy goes with it";
    ASSERT_TRUE(save_as("c.htm", read_file(path("plain.htm"))));
    const auto files = files_of(path("c"));
    EXPECT_TRUE(fs::is_empty(files.companion + "/Push_Files"));
    EXPECT_EQ(read_file(files.manifest).find("agenda.pdf"), std::string::npos);
    EXPECT_EQ(read_file(path("a_files/Push_Files/agenda.pdf")), "pdf") << "the earlier message keeps its own";
    EXPECT_EQ(host.pending(), 0u);
}

// Files may grow only to this size while it lives: a write beyond it fails as on a full disk.
class file_size_limit {
public:
    // Lowers only the soft limit and ignores SIGXFSZ, so a write past the limit returns EFBIG
    // instead of the signal ending the test process.
    explicit file_size_limit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the limit back first and the earlier handler after it, so later tests can write files
    // of any size.
    ~file_size_limit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    // With copying deleted, the limit and handler are restored once, by the one object that set
    // them.
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    rlimit before_ {};
    void (*previous_signal_)(int) = SIG_DFL;
};

TEST_F(message_document, an_import_whose_body_cannot_be_written_says_why_and_keeps_the_open_message)
{
    ASSERT_TRUE(save_as("a.htm", page_1));
    const auto body = manager().GetDocFileName(0, true);
    ASSERT_EQ(read_file(body), page_1);
    const auto working = fs::path(body).parent_path();
    // Counts the working folder's entries, so anything left by the failed import can be found
    // afterwards.
    const auto files_before = std::distance(fs::directory_iterator(working), fs::directory_iterator());

    // A 256 KiB page cannot be written under the 64 KiB limit below, so the import's body write
    // fails with EFBIG.
    write_file(path("large.htm"), "<html><body><p>" + std::string(256 * 1024, 'x') + "</p></body></html>");
    host.expect_dialog(265, [](DialogDriver& d) { d.click(6); });
    // The import first shows an information box, then the error naming the folder and the system's
    // text for EFBIG.
    host.expect_message(text(21077), platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION, platform::ui::IDOK);
    host.expect_message(text(34986, {path("large.htm"), "its body could not be written in " + manager().GetTempFolder()
                                                            + ": " + std::generic_category().message(EFBIG)}),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    {
        // The limit lives only for the open, so the reads and checks after it are not limited.
        file_size_limit limit(64 * 1024);
        EXPECT_FALSE(open(path("large.htm")));
    }
    EXPECT_EQ(manager().GetDocFileName(0, true), body);
    EXPECT_EQ(read_file(body), page_1) << "the open message's body is kept";
    EXPECT_EQ(std::distance(fs::directory_iterator(working), fs::directory_iterator()), files_before)
        << "nothing of the failed import is left";
    EXPECT_EQ(doc().base_path(), path("a"));
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, a_page_never_saved_here_is_imported_sent_or_left)
{
    ASSERT_TRUE(save_as("a.htm", page_1));
    write_file(path("plain.htm"), "<p>plain</p>");
    const auto before = snapshot_document(files_of(path("plain")));

    // No: nothing changes, and without a dispatcher there is no Send.
    host.expect_dialog(265, [](DialogDriver& d) {
        // Without a dispatcher the Send button cannot be pressed, so clicking it throws, and No
        // then closes the dialog.
        EXPECT_THROW(d.click(8), ImpossibleInteraction);
        d.click(7);
    });
    EXPECT_FALSE(open(path("plain.htm")));
    EXPECT_EQ(doc().base_path(), path("a"));
    EXPECT_EQ(snapshot_document(files_of(path("plain"))), before);

    // Send: the job goes to the dispatcher and the open fails.
    recording_dispatcher dispatcher;
    std::vector<std::string> made_from;
    context.document_seams.dispatcher = &dispatcher;
    // The job-maker seam records the file it was given and returns a fresh job, which the
    // dispatcher keeps.
    context.document_seams.make_job = [&](const std::string& file) -> std::optional<broadcast::broadcast_ref> {
        made_from.push_back(file);
        return broadcast::broadcast_ref::make(std::make_unique<broadcast::quorbis_broadcast>());
    };
    host.expect_dialog(265, [](DialogDriver& d) { d.click(8); });
    EXPECT_FALSE(open(path("plain.htm")));
    EXPECT_EQ(made_from, std::vector<std::string> {path("plain.htm")});
    EXPECT_EQ(dispatcher.jobs.size(), 1u);
    EXPECT_EQ(doc().base_path(), path("a"));

    // Opened from the File menu, a page left or sent is not told as one that cannot be opened
    // (an unexpected box fails the host).
    for (const int answer : {7, 8}) {
        // ID_FILE_OPEN itself succeeds for both answers, though the page is not opened and no
        // error box appears.
        host.expect_file_dialog({{}, {path("plain.htm")}});
        host.expect_dialog(265, [answer](DialogDriver& d) { d.click(answer); });
        ASSERT_TRUE(app->commands().execute(ID_FILE_OPEN));
        EXPECT_EQ(doc().base_path(), path("a"));
        EXPECT_EQ(host.pending(), 0u);
    }

    // Yes: a new, unsaved message with the file's text as its body.
    host.expect_dialog(265, [](DialogDriver& d) { d.click(6); });
    // Yes makes a new document with no base path or path name, titled from the file name, showing
    // the page and marked modified since nothing was saved; plain's files stay as they were.
    ASSERT_TRUE(open(path("plain.htm")));
    EXPECT_EQ(doc().base_path(), "");
    EXPECT_EQ(doc().GetPathName(), "");
    EXPECT_EQ(doc().GetTitle(), "plain");
    EXPECT_EQ(view.shown, "<p>plain</p>");
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(snapshot_document(files_of(path("plain"))), before);
}

TEST_F(message_document, save_writes_only_the_parts_asked_for)
{
    // Each row sets the edit mode, save mask, write-every-part and discard-on-close, then lists
    // which of the three part files the save leaves.
    struct row {
        int edit_mode;
        int mask;
        int write_every_part;
        int discard_on_close;
        std::array<bool, 3> parts;
    };
    // Traced: mask 1 leaves kind 0 only, mask 7 all three, write-every-part turns mask 1 into all
    // three, and edit mode 1 leaves no part file with discard-on-close but all three without it.
    const row rows[] = {
        {0, 1, 0, 1, {true, false, false}},
        {0, 7, 0, 1, {true, true, true}},
        {0, 1, 1, 1, {true, true, true}},
        {1, 1, 0, 1, {false, false, false}},
        {1, 1, 0, 0, {true, true, true}},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(n);
        new_document();
        // Kinds 1 and 2 each get a body file and its .htm twin, so their parts can be written
        // whenever the row allows.
        for (int kind = 1; kind < 3; ++kind) {
            auto file = manager().MakeDocFileName(kind);
            ASSERT_TRUE(manager().SetDocFileName(kind, file));
            write_file(file, "body " + std::to_string(kind));
            write_file(replace_extension(file, ".htm"), "<p>body " + std::to_string(kind) + "</p>");
        }
        context.edit_mode = r.edit_mode;
        context.discard_on_close = r.discard_on_close;
        manager().set_save_mask(r.mask);
        manager().set_write_every_part(r.write_every_part);
        // Each row saves under its own name, m0 to m4, so no row sees another's files.
        const auto name = "m" + std::to_string(n++);
        ASSERT_TRUE(save_as(name + ".htm", page_1));
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_EQ(fs::exists(message_part_path(path(name), kind, "")), r.parts[kind]) << kind;
        if (r.parts[0]) {
            EXPECT_EQ(read_file(message_part_path(path(name), 0, "")), page_1);
        }
    }
    context.edit_mode = 0;
}

// The form greetings editor saves its page in all three bodies, the HTML-lite and text
// bodies made from the page at every save. Before, only bodies made in their own editors
// went; the greetings editor has none, so a form never went out with its greetings.
TEST_F(message_document, the_greetings_editor_saves_its_page_in_all_three_bodies)
{
    // Mode 1 with discard-on-close off; the two saves use different words, so the derived bodies
    // must be made anew at each save.
    context.edit_mode = 1;
    context.discard_on_close = 0;
    new_document();
    for (const std::string words : {"Thanks, see you", "Thanks again"}) {
        SCOPED_TRACE(words);
        const auto page = "<html><body><p>" + words + "</p></body></html>";
        ASSERT_TRUE(save_as("greet.htm", page));
        EXPECT_EQ(read_file(message_part_path(path("greet"), 0, "")), page);
        // The HTML-lite body is the fixture's recording conversion of the page, marked by its
        // lite: prefix; the text body only has to contain the words.
        EXPECT_EQ(read_file(message_part_path(path("greet"), 1, "")), "lite:" + page);
        EXPECT_NE(read_file(message_part_path(path("greet"), 2, "")).find(words), std::string::npos);
    }
    // Both settings go back to the fixture's values.
    context.edit_mode = 0;
    context.discard_on_close = 1;
}

// A text body saved in its editor after the message was saved goes with the message at its
// next save, one without the save dialog too, and the message opens with it again.
TEST_F(message_document, a_body_saved_in_its_editor_stays_with_the_message)
{
    ASSERT_TRUE(save_as("letter.htm", page_1));
    // The kind 2 file is named and given to the manager, then written with its .htm twin as the
    // text editor would write them.
    auto file = manager().MakeDocFileName(2);
    ASSERT_TRUE(manager().SetDocFileName(2, file));
    write_file(file, "text body");
    write_file(replace_extension(file, ".htm"), "<p>text body</p>");
    manager().include_body_in_save_mask(2); // as the text editor's save does
    // Nothing in the view changed, so the pending change is what lets DoFileSave write.
    manager().SetPendingChange(1);
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_TRUE(fs::exists(message_part_path(path("letter"), 2, "")));

    new_document();
    // File New resets the mask to 1, and opening letter restores the kept 5, kinds 0 and 2.
    EXPECT_EQ(manager().save_mask(), 1);
    ASSERT_TRUE(open(path("letter.htm")));
    EXPECT_EQ(manager().save_mask(), 5);
    EXPECT_TRUE(doc().HasMessageParts());
}

// A message whose kept save choice is gone (the settings lost or reset) opens with the bodies it
// has, and its next save keeps them.
TEST_F(message_document, a_message_whose_save_mask_is_not_kept_keeps_the_bodies_it_has)
{
    // Mask 3 saves kinds 0 and 1.
    manager().set_save_mask(3);
    ASSERT_TRUE(save_as("letter.htm", page_1));
    const auto lite = message_part_path(path("letter"), 1, "");
    ASSERT_TRUE(fs::exists(lite));
    const auto name = flat_document_name(path("letter"));
    ASSERT_TRUE(name);
    // Replacing the message's settings section with an empty one removes the kept mask, so the
    // open must derive it from the body files present, giving 3 again.
    ASSERT_EQ(profile.replace_section("SaveSettings\\" + *name, {}), platform::registry::status::ok);

    new_document();
    ASSERT_TRUE(open(path("letter.htm")));
    EXPECT_EQ(manager().save_mask(), 3);
    view.page = page_2;
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_TRUE(fs::exists(lite)) << "the HTML-lite body is kept";
}

// An editor that holds a page but cannot give it fails the save, and says so: the message
// on disk stays as it was and the edit stays unsaved.
TEST_F(message_document, a_page_the_editor_cannot_give_fails_the_save_and_says_so)
{
    ASSERT_TRUE(save_as("letter.htm", page_1));
    const auto files = files_of(path("letter"));
    const auto before = snapshot_document(files);
    view.page = page_2;
    // The view holds a changed page but cannot hand it over.
    view.page_unreadable = true;
    doc().SetModifiedFlag(true);
    host.expect_message(text(34985, {"the page could not be read from the editor"}),
        platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
    // The failed save sets save_failed, keeps the modified flag and leaves every file as the
    // snapshot had it.
    EXPECT_FALSE(doc().DoFileSave());
    EXPECT_TRUE(doc().save_failed());
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(snapshot_document(files), before);
    EXPECT_EQ(host.pending(), 0u);
}

// The HTML-lite and text bodies a save creates follow the page while the user never saved
// them from their editors: each save makes them from the page again, after the message was
// closed and opened too. A body saved from its editor is the user's and is kept as it is.
TEST_F(message_document, bodies_never_saved_from_their_editors_follow_the_page_and_edited_ones_stay)
{
    const auto lite = message_part_path(path("letter"), 1, "");
    const auto text = message_part_path(path("letter"), 2, "");
    manager().set_save_mask(7);
    ASSERT_TRUE(save_as("letter.htm", "<html><body><p>first words</p></body></html>"));
    // The lite body is the converted page and the text body the page's text, here "first words".
    EXPECT_EQ(read_file(lite), "lite:<html><body><p>first words</p></body></html>");
    EXPECT_EQ(read_file(text), "first words");
    // A save under a name the save dialog did not give takes the mask kept under that name.
    manager().set_save_mask(7);

    struct step {
        bool reopened;
        bool text_saved_in_its_editor;
        const char* words;
        const char* text;
    };
    // Each step saves new words, and the lite body always follows them; the text body follows too
    // until the third step writes it as its editor would, and from then on it stays "my own text",
    // after a reopen as well.
    const step steps[] = {
        {false, false, "second words", "second words"},
        {true, false, "third words", "third words"},
        {false, true, "fourth words", "my own text"},
        {true, false, "fifth words", "my own text"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.words);
        if (s.reopened) {
            new_document();
            ASSERT_TRUE(open(path("letter.htm")));
        }
        if (s.text_saved_in_its_editor) {
            // As the text editor writes its files.
            const auto file = manager().GetDocFileName(2, true);
            // The text body must already have a file from the earlier saves, or the editor has
            // nothing to write to.
            ASSERT_FALSE(file.empty());
            write_file(file, "my own text");
            write_file(replace_extension(file, ".htm"), "<pre>my own text</pre>");
        }
        const auto page = "<html><body><p>" + std::string(s.words) + "</p></body></html>";
        view.page = page;
        doc().SetModifiedFlag(true);
        ASSERT_TRUE(doc().DoFileSave());
        EXPECT_EQ(read_file(lite), "lite:" + page);
        EXPECT_EQ(read_file(text), s.text);
    }
}

TEST_F(message_document, save_as_adds_the_page_extension)
{
    // report.txt does not end in .htm, so .htm is added, while the companion folder takes the name
    // as typed, report.txt_files.
    view.page = page_1;
    host.expect_file_dialog({{}, {path("report.txt")}});
    ASSERT_TRUE(doc().DoSave("", true));
    EXPECT_TRUE(fs::is_regular_file(path("report.txt.htm")));
    EXPECT_TRUE(fs::is_directory(path("report.txt_files")));
    EXPECT_EQ(doc().GetPathName(), path("report.txt.htm"));
}

// The prompt of a save without a path proposes the message's own file once it has one
// (Broadcast saves so), and nothing for a message never saved.
TEST_F(message_document, a_message_opens_through_a_link_to_its_folder)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto link = test.root.path() + "/linked";
    // The link points at the documents folder, so the open reaches the same anchor file through
    // it.
    fs::create_directory_symlink(folder_path, link);
    new_document();
    ASSERT_TRUE(open(link + "/news.htm"));
    EXPECT_EQ(doc().base_path(), path("news")) << "known by the folder's own path";
    EXPECT_EQ(view.shown, page_1);
    EXPECT_FALSE(doc().IsModified());
}

TEST_F(message_document, a_prompted_save_proposes_the_messages_own_file)
{
    view.page = page_1;
    // The first prompt proposes no name because the message was never saved; the second proposes
    // news.htm in its folder and, since that file exists, asks before replacing it.
    host.expect_file_dialog({{}, {path("news.htm")}});
    ASSERT_TRUE(doc().DoSave("", true));
    host.expect_file_dialog({{}, {path("news.htm")}});
    host.expect_message(path("news.htm") + " already exists.\nDo you want to replace it?",
        platform::ui::MB_YESNO | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDYES);
    ASSERT_TRUE(doc().DoSave("", true));
    ASSERT_EQ(host.file_requests.size(), 2u);
    EXPECT_EQ(host.file_requests[0].default_name, "");
    EXPECT_EQ(host.file_requests[1].default_name, "news.htm");
    EXPECT_EQ(host.file_requests[1].initial_folder, folder_path);
}

TEST_F(message_document, skip_writes_nothing_and_the_next_save_writes)
{
    view.page = page_1;
    // The skip button ends the prompt with success but writes nothing, so the folder is still
    // empty.
    host.expect_file_dialog({[](DialogDriver& d) { d.click(IDC_SKIP_SAVE); }});
    EXPECT_TRUE(doc().DoSave("", true));
    EXPECT_TRUE(fs::is_empty(folder_path));

    host.expect_file_dialog({{}, {path("kept.htm")}});
    ASSERT_TRUE(doc().DoSave("", true));
    EXPECT_TRUE(fs::is_regular_file(path("kept.htm")));
}

TEST_F(message_document, a_failed_save_keeps_the_old_files_and_the_changes)
{
    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto files = files_of(path("news"));
    const auto old_version = snapshot_document(files);
    for (auto step : {save_step::sync_staging, save_step::write_record}) {
        SCOPED_TRACE(static_cast<int>(step));
        // The hook returns false at the chosen step and so stops the save there; the message names
        // that step by its number.
        doc().set_save_step_hook([step](save_step now) { return now != step; });
        view.page = page_2;
        host.expect_message(text(34985, {"the save was stopped before step " + std::to_string(static_cast<int>(step))}),
            platform::ui::MB_OK | platform::ui::MB_ICONERROR, platform::ui::IDOK);
        EXPECT_FALSE(doc().DoFileSave());
        // Stopping at either step leaves every file byte for byte as before, and the document
        // still modified.
        EXPECT_EQ(snapshot_document(files), old_version);
        EXPECT_TRUE(doc().IsModified());
    }
    // An empty hook lets the next save run through and write page_2.
    doc().set_save_step_hook({});
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_EQ(read_file(files.companion + "/Message_Files/Message_Body.htm"), page_2);
}

TEST_F(message_document, a_registered_form_name_asks_again_in_any_case)
{
    // Registers MyForm under the Resent Forms settings section, which the form-name check
    // consults.
    ASSERT_EQ(profile.write_string("SaveSettings\\Resent Forms", "MyForm", ""), platform::registry::status::ok);
    view.form_mode = true;
    view.form_name_in_page = "MyForm";
    view.submit = false;
    // The name field starts with the name from the page, and an empty name cannot be confirmed; "a
    // b" and then "myform" are typed and confirmed within this one dialog.
    host.expect_dialog(208, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1096), "MyForm"); // the name already in the page
        d.type(1096, "");
        EXPECT_THROW(d.ok(), ImpossibleInteraction); // OK waits for a name
        d.type(1096, "a b");
        d.ok();
        d.type(1096, "myform");
        d.ok();
    });
    host.expect_message(text(138), platform::ui::MB_OK | platform::ui::MB_ICONSTOP, platform::ui::IDOK);
    host.expect_dialog(234, [](DialogDriver& d) { d.cancel(); });
    // The name dialog comes back holding myform, so a name that differs from the registered MyForm
    // only in case was not taken; Other1 is accepted and written into the page.
    host.expect_dialog(208, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1096), "myform");
        d.type(1096, "Other1");
        d.ok();
    });
    host.expect_message(text(34984), platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    ASSERT_TRUE(save_as("form.htm", page_1));
    EXPECT_EQ(view.form_name_in_page, "Other1");

    // A later save asks for the name again, and cancelling that dialog fails the save.
    host.expect_dialog(208, [](DialogDriver& d) { d.cancel(); });
    EXPECT_FALSE(doc().DoFileSave());
}

TEST_F(message_document, save_results_page_escapes_names_and_links_resolve)
{
    // Each of these characters has a special meaning in HTML or in a URL.
    const std::string project = "a'b<c>&d #%";
    ASSERT_TRUE(save_as(project + ".htm", page_1));
    const auto page = read_file(path(project + ".htm"));
    // The title escapes <, > and & but leaves the apostrophe and the rest as typed.
    EXPECT_NE(page.find("<title>Quorbis Save Results for project 'a'b&lt;c&gt;&amp;d #%'</title>"),
        std::string::npos)
        << page;
    EXPECT_EQ(page.find("<c>"), std::string::npos);
    // The link percent-encodes the apostrophe, the angle brackets, the ampersand, the blank, # and
    // % itself.
    const std::string link = "a%27b%3Cc%3E%26d%20%23%25_files/Message_Files";
    EXPECT_NE(page.find("href='" + link + "'"), std::string::npos) << page;
    EXPECT_TRUE(fs::is_directory(path(project + "_files/Message_Files")));
}

}
}

namespace shell {
namespace {

TEST_F(message_document, clickto_pictures_of_equal_titles_get_their_own_copies)
{
    // Mode 2 writes the page itself to the given path and writes a result file that lists each
    // picture.
    context.edit_mode = 2;
    context.result_file_path = path("result.txt");
    write_file(path("one/logo.gif"), "first");
    write_file(path("two/logo.gif"), "second");
    auto& pictures = manager().dictionary().known(0).pictures;
    pictures[1].title = "logo.gif";
    pictures[1].source = path("one/logo.gif");
    pictures[2].title = "LOGO.gif";
    pictures[2].source = path("two/logo.gif");
    pictures[3].title = "remote.gif";
    pictures[3].pulled = 1;
    pictures[3].source = "http://127.0.0.1/remote.gif";
    view.page = page_1;
    ASSERT_TRUE(doc().DoSave(path("clickto.htm"), true));
    EXPECT_EQ(read_file(path("clickto.htm")), page_1);

    std::vector<std::string> lines;
    std::istringstream result(read_file(path("result.txt")));
    for (std::string line; std::getline(result, line);)
        lines.push_back(line);
    // Two lines per picture: its file or address, then its pulled flag.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(fs::path(lines[0]).parent_path(), fs::path(lines[2]).parent_path());
    EXPECT_EQ(fs::path(lines[0]).filename(), "logo.gif");
    // logo.gif and LOGO.gif differ only in case, so the second copy becomes LOGO(0).gif in the
    // same folder, and each keeps its own content.
    EXPECT_EQ(fs::path(lines[2]).filename(), "LOGO(0).gif");
    EXPECT_EQ(read_file(lines[0]), "first");
    EXPECT_EQ(read_file(lines[2]), "second");
    EXPECT_EQ(lines[1] + lines[3], "00");
    // The pulled picture is listed by its address with flag 1 and is not copied.
    EXPECT_EQ(lines[4], "http://127.0.0.1/remote.gif");
    EXPECT_EQ(lines[5], "1");
    fs::remove_all(fs::path(lines[0]).parent_path());
    context.edit_mode = 0;
}

// The page goes to the message's readers as a pull file: with text past ASCII and no charset
// named, the byte-order mark tells their browsers it is UTF-8; a page naming its charset, or
// plain ASCII, goes as it is.
TEST_F(message_document, a_clickto_page_in_utf8_naming_no_charset_starts_with_the_byte_order_mark)
{
    context.edit_mode = 2;
    // The literal is split before the e because \x takes every hex digit that follows, and e is
    // one.
    const std::string umlauts = "<html><body>Bitte warten: Gr\xC3\xBC\xC3\x9F" "e</body></html>";
    const std::string declared = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                 "</head><body>Gr\xC3\xBC\xC3\x9F" "e</body></html>";
    // Non-ASCII bytes without a named charset gain the byte-order mark; the same bytes under a
    // declared charset, and the pure ASCII page_1, are written unchanged.
    for (const auto& [page, written] : {std::pair {umlauts, "\xEF\xBB\xBF" + umlauts}, std::pair {declared, declared},
             std::pair {page_1, page_1}}) {
        view.page = page;
        ASSERT_TRUE(doc().DoSave(path("clickto.htm"), true));
        EXPECT_EQ(read_file(path("clickto.htm")), written);
    }
    context.edit_mode = 0;
}

TEST_F(message_document, clickto_page_asks_before_closing_when_changed)
{
    context.edit_mode = 2;
    ASSERT_TRUE(open_clickto());
    view.page = page_2;
    // Cancel on the close prompt refuses to close; No closes without writing, leaving page_1; Yes
    // writes page_2 to the page file.
    host.expect_message(text(34983), platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDCANCEL);
    EXPECT_FALSE(doc().SaveModified());
    host.expect_message(text(34983), platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
    EXPECT_TRUE(doc().SaveModified());
    EXPECT_EQ(read_file(path("page.htm")), page_1);
    host.expect_message(text(34983), platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDYES);
    EXPECT_TRUE(doc().SaveModified());
    EXPECT_EQ(read_file(path("page.htm")), page_2);
    context.edit_mode = 0;
}

}
}

namespace shell {
namespace {

TEST_F(message_document, display_results_opens_the_saved_page)
{
    // With display results on, the saved page is handed to the shell to open.
    manager().set_display_results(1);
    ASSERT_TRUE(save_as("shown.htm", page_1));
    EXPECT_EQ(host.shell_opened, std::vector<std::string> {path("shown.htm")});

    // With nothing to open the page in, the user is told where it is.
    host.shell_open_works = false;
    host.expect_message("The save results could not be shown: no program opens web pages. Install xdg-utils "
                        "(xdg-open) and a web browser.\nThey are in " + path("again.htm"),
        platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDOK);
    ASSERT_TRUE(save_as("again.htm", page_1));
    EXPECT_EQ(host.pending(), 0u);
}

}
}

#include "shell/documents/message_commands.h"

namespace shell {
namespace {

TEST_F(message_document, a_template_opens_as_a_new_message_and_stays_as_it_was)
{
    ASSERT_TRUE(save_as("template.htm", page_1));
    const auto files = files_of(path("template"));
    // All four files of the template are joined, so one comparison shows that none of them
    // changed.
    auto bytes = [&] {
        return read_file(files.anchor) + read_file(files.body_parts) + read_file(files.manifest)
            + read_file(files.companion + "/Message_Files/Message_Body.htm");
    };
    const auto template_bytes = bytes();
    context.current_config.SetTemplateFile(0, path("template.htm"));
    context.current_config.SetTemplateName(0, "Mine & co");
    // Template 1 gets neither a file nor a name, so its menu item stays disabled.
    context.current_config.SetTemplateFile(1, "");
    context.current_config.SetTemplateName(1, "");
    // The commands are registered only after the configuration is set.
    register_message_commands(context, *app);

    // The File menu offers the configuration's three templates by name.
    auto menus = platform::ui::MenuResources::load(test.services.locations.resources + "/talverin/menus.txt");
    auto bar = menus.make(128);
    ASSERT_TRUE(bar);
    auto& file_menu = *bar->at(0).submenu;
    app->commands().update_menu(file_menu);
    for (int id = ID_TEMPLATE_FIRST; id <= ID_TEMPLATE_FIRST + 2; ++id)
        ASSERT_TRUE(file_menu.index_of(id)) << id;
    const auto& first = file_menu.at(*file_menu.index_of(ID_TEMPLATE_FIRST));
    // The ampersand is doubled in the menu text, so it is shown rather than taken as a mnemonic.
    EXPECT_EQ(first.text, "Mine && co");
    EXPECT_TRUE(first.enabled);
    const auto& unset = file_menu.at(*file_menu.index_of(ID_TEMPLATE_FIRST + 1));
    EXPECT_EQ(unset.text, "Template &2") << "an unnamed template keeps the item's own text";
    EXPECT_FALSE(unset.enabled);

    new_document();
    // A recent-file list with one entry shows whether opening the template adds itself.
    context.recent_files = std::make_unique<CRecentFileListEx>();
    context.recent_files->Add(path("earlier.htm"));
    ASSERT_TRUE(app->commands().execute(ID_TEMPLATE_FIRST));
    attach_view();
    EXPECT_EQ((*context.recent_files)[0], path("earlier.htm")) << "the template is not one of the messages last opened";
    EXPECT_EQ((*context.recent_files)[1], "");
    context.recent_files.reset();
    EXPECT_EQ(doc().base_path(), "");
    EXPECT_EQ(doc().GetPathName(), "");
    // The template opens as a new, modified message with no path, showing its page.
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(view.shown, page_1);

    view.page = page_2;
    // Saving asks for a name; the template's files stay byte for byte as before, and the new body
    // goes into mine_files.
    host.expect_file_dialog({{}, {path("mine.htm")}});
    ASSERT_TRUE(doc().DoFileSave());
    EXPECT_EQ(bytes(), template_bytes);
    EXPECT_EQ(read_file(path("mine_files/Message_Files/Message_Body.htm")), page_2);
}


TEST_F(message_document, a_template_that_is_the_open_message_is_read_again_as_a_new_one)
{
    // The message last saved is the configuration's template and is open, changed.
    ASSERT_TRUE(save_as("template.htm", page_1));
    context.current_config.SetTemplateFile(0, path("template.htm"));
    register_message_commands(context, *app);
    // The open template now has unsaved changes.
    view.page = page_2;

    // Cancel keeps the message as it is, under its own name.
    host.expect_message("Save changes to template?",
        platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDCANCEL);
    // Cancel on the save prompt leaves the message open under its own path.
    ASSERT_TRUE(app->commands().execute(ID_TEMPLATE_FIRST));
    EXPECT_EQ(doc().GetPathName(), path("template.htm"));

    // No drops the changes: the new message is the template as saved, under no name.
    host.expect_message("Save changes to template?",
        platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
    // No drops the edit and the template is read again from disk, so the new message shows page_1
    // and has no path.
    ASSERT_TRUE(app->commands().execute(ID_TEMPLATE_FIRST));
    attach_view();
    EXPECT_EQ(doc().GetPathName(), "");
    EXPECT_EQ(view.shown, page_1);
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(message_document, a_job_exported_from_the_file_menu_imports_elsewhere_and_opens)
{
    // File of edit mode 0: the two commands follow "Save As".
    auto menus = platform::ui::MenuResources::load(test.services.locations.resources + "/talverin/menus.txt");
    auto bar = menus.make(128);
    ASSERT_TRUE(bar);
    // Finds the File menu by its text, then checks that export and import follow Save As directly.
    auto* file = platform::ui::find_submenu(*bar, "&File");
    ASSERT_NE(file, nullptr);
    std::vector<int> ids;
    for (const auto& item : file->items())
        ids.push_back(item.id);
    auto save_as_at = std::find(ids.begin(), ids.end(), platform::ui::ID_FILE_SAVE_AS);
    ASSERT_GE(std::distance(save_as_at, ids.end()), 3);
    EXPECT_EQ(std::vector<int>(save_as_at, save_as_at + 3),
        (std::vector<int> {platform::ui::ID_FILE_SAVE_AS, ID_FILE_EXPORT_JOB, ID_FILE_IMPORT_JOB}));

    ASSERT_TRUE(save_as("news.htm", page_1));
    const auto package = test.root.path() + "/out/news.gz";
    const auto destination = test.root.path() + "/elsewhere";
    fs::create_directories(test.root.path() + "/out");
    fs::create_directories(destination);
    using platform::ui::IDOK;
    using platform::ui::MB_ICONINFORMATION;
    using platform::ui::MB_OK;
    // Export shows a notice, asks for the package path, then tells where the package was written.
    host.expect_message(text(IDS_EXPORT_NOTICE), MB_OK | MB_ICONINFORMATION, IDOK);
    host.expect_file_dialog({{}, {package}});
    host.expect_message("Job was exported to the file: " + package
            + ".\nWarning, once you've provided a name for the exported file, it must not be changed.\nRenaming the "
              "file prior to Import will render the file useless.",
        MB_OK | MB_ICONINFORMATION, IDOK);
    ASSERT_TRUE(doc().commands().execute(ID_FILE_EXPORT_JOB));
    ASSERT_TRUE(fs::is_regular_file(package));

    // A changed message is asked about before another takes its place: Cancel keeps it, and
    // the package stays imported.
    view.page = page_2;
    // Import asks for the package and a destination folder and unpacks there before asking about
    // the changed message; after Cancel, news stays open but the unpacked news.htm remains.
    host.expect_file_dialog({{}, {package}});
    host.expect_browse_folder(destination);
    host.expect_message("Save changes to news?",
        platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDCANCEL);
    ASSERT_TRUE(doc().commands().execute(ID_FILE_IMPORT_JOB));
    // Part of the import runs from the event queue, so the queue is pumped before the open message
    // is checked.
    queue.pump();
    EXPECT_EQ(doc().base_path(), path("news"));
    EXPECT_TRUE(fs::is_regular_file(destination + "/news.htm"));

    // No drops the changes: the question is asked once and the imported message opens.
    host.expect_file_dialog({{}, {package}});
    host.expect_browse_folder(destination);
    // The destination already holds news.htm from the first import, so replacing it is confirmed
    // first.
    host.expect_message(destination + "/news.htm already exists.\nDo you want to replace it?",
        platform::ui::MB_YESNO | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDYES);
    host.expect_message("Save changes to news?",
        platform::ui::MB_YESNOCANCEL | platform::ui::MB_ICONEXCLAMATION, platform::ui::IDNO);
    ASSERT_TRUE(doc().commands().execute(ID_FILE_IMPORT_JOB));
    // The document changes only once the queue is pumped, and until then news is still the open
    // message.
    EXPECT_EQ(doc().base_path(), path("news")); // opened once the command has returned
    queue.pump();
    attach_view();
    EXPECT_EQ(doc().base_path(), destination + "/news");
    EXPECT_EQ(doc().GetPathName(), destination + "/news.htm");
    EXPECT_EQ(view.shown, page_1);
    EXPECT_EQ(host.pending(), 0u);
}

}
}
