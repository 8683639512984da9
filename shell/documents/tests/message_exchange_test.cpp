/*
 * Tests saving a message and opening it again. A save writes the body parts, the manifest and the
 * pull and push folders to ".new" staging paths, and then renames each one over its live path. An
 * open loads the body parts first and then exchanges the dictionary in direction 0, which copies
 * each object into this session's working folder. The cases cover names that differ only by case,
 * unsafe titles, placeholder names, files missing on open, locked attachments, manifests and
 * bodies with "\r\n" line ends, moving working-copy paths from an earlier session, keeping
 * unchanged working copies, and the wording of error messages.
 */
#include "doc_manager_fixture.h"

#include "core/files/delete_path.h"
#include "core/files/file_path.h"
#include "shell/documents/manifest.h"
#include "shell/documents/file_dialog_ex.h"
#include "shell/documents/working_copy_paths.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;
using namespace shell::testing;

namespace {

// True when something exists at the path. Used to check that a save or an open did not produce a
// file.
bool present(const std::string& path)
{
    return core::file_path(path).exists();
}

// A manifest whose HTML body holds one picture (its record's lines, "\n" apart), lines ended
// by `eol`.
std::string one_picture_manifest(const std::string& version, const std::string& record, const std::string& eol)
{
    std::string lines = version + "\n<pushfiles>\n</pushfiles>\n<html>\n<pictures>\n<pic>\n" + record
        + "\n</pic>\n</pictures>\n<flashfiles>\n</flashfiles>\n<pullfiles>\n</pullfiles>\n<clicktos>\n</clicktos>\n</html>\n";
    // The two other body kinds each get an empty section holding the same four object lists as the
    // html section.
    for (const char* kind : {"htmllite", "text"}) {
        lines += std::string("<") + kind + ">\n<pictures>\n</pictures>\n<flashfiles>\n</flashfiles>\n"
            "<pullfiles>\n</pullfiles>\n<clicktos>\n</clicktos>\n</" + kind + ">\n";
    }
    std::string manifest;
    for (char c : lines)
        manifest += c == '\n' ? eol : std::string(1, c);
    return manifest;
}

// A message saved the way the document saves it: into fresh staging folders and files,
// which then replace the live ones.
struct message_fixture : doc_manager_fixture {
    // Members are initialised in declaration order, so `anchor` must stay above `pull` and `push`,
    // and `pull` above `manifest`, which are built from them.
    std::string anchor = folder() + "/offer.htm";
    std::string pull = companion_folder(anchor, "Pull_Files");
    std::string push = companion_folder(anchor, "Push_Files");
    // The body-parts file goes in the dictionaries folder, named from the encoded path of folder()
    // + "/offer" plus ".dndtf".
    std::string parts = core::path_combine(manager().dictionaries_folder(), core::encode_path_as_name(folder() + "/offer") + ".dndtf");
    std::string manifest = make_manifest_path(pull, manager().dictionaries_folder());

    message_fixture()
    {
        // Creates the parent folder of `pull`, so that staged folders can be created and renamed
        // there during a save.
        EXPECT_TRUE(core::file_path(core::file_path(pull).parent_folder()).create_folder());
    }

    // A live folder is deleted first because rename cannot replace a non-empty directory. Files
    // are simply renamed over. A failing ASSERT here returns only from replace, so save still
    // returns true, but the test is marked failed.
    static void replace(const std::string& staged, const std::string& live)
    {
        if (core::file_path(live).is_directory()) {
            ASSERT_EQ(core::delete_temporary_path(live), "");
        }
        ASSERT_EQ(std::rename(staged.c_str(), live.c_str()), 0) << staged;
    }

    // Any failure returns before a live path is touched, so a failed save leaves the previous
    // message intact. The staged parts, manifest, pull and push then replace the live ones in that
    // order.
    bool save()
    {
        manager().warn_attachments_in_use(pull, push);
        if (!manager().SaveBodyParts(parts + ".new"))
            return false;
        if (!manager().ExchangeDictionary(1, pull + ".new", push + ".new", manifest + ".new"))
            return false;
        replace(parts + ".new", parts);
        replace(manifest + ".new", manifest);
        replace(pull + ".new", pull);
        replace(push + ".new", push);
        return true;
    }

    // Body parts are loaded before the objects are exchanged. The last test relies on this order.
    bool open()
    {
        if (!manager().LoadBodyParts(parts))
            return false;
        return manager().ExchangeDictionary(0, pull, push, manifest);
    }

    // Path inside this session's temp folder, where opening places its working copies.
    std::string working(const std::string& name) { return core::path_combine(manager().GetTempFolder(), name); }

    // Kind 0 is written at the name the manager gives it. Other kinds are written beside it with
    // the extension replaced by ".htm", so "text_body.txt" becomes "text_body.htm". A name without
    // a dot keeps its whole path and gets ".htm" appended.
    void body(int kind, const std::string& text)
    {
        auto path = manager().MakeDocFileName(kind);
        ASSERT_TRUE(manager().SetDocFileName(kind, path));
        write(kind == 0 ? path : path.substr(0, path.rfind('.')) + ".htm", text);
    }
};

}

TEST(MessageExchange, SavedMessageOpensWithEqualDictionariesAndBodies)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.working("photo.jpg"), "jpeg");
    f.write(f.working("report.pdf"), "pdf");
    f.write(f.folder() + "/notes.txt", "notes");
    auto& html = dictionary.referenced(0);
    html.pictures[1] = construct_picture_record_from_source(f.working("photo.jpg"), "A photo", 0);
    // A remote address is not copied into the pull folder; see the check on logo.gif after the
    // save.
    html.pictures[2] = construct_picture_record_from_source("http://example.com/logo.gif", "Logo", 1);
    html.pullfiles[3] = construct_pullfile_record_from_source(f.working("report.pdf"), 0, "http://example.com/p.gif", "", 1, 1);
    dictionary.known(0) = html;
    dictionary.push_files().push_back({f.folder() + "/notes.txt", false});
    f.body(0, "<html><body><pre>a\n\nb</pre></body></html>");
    f.body(1, "<p>lite</p>");
    // Copy of the html maps taken before the save, which may rewrite titles. The remote picture is
    // compared against it after opening.
    const auto saved = dictionary.referenced(0);

    ASSERT_TRUE(f.save());
    EXPECT_EQ(read_file(f.pull + "/photo.jpg"), "jpeg");
    EXPECT_EQ(read_file(f.pull + "/report.pdf"), "pdf");
    EXPECT_FALSE(present(f.pull + "/logo.gif"));
    EXPECT_EQ(read_file(f.push + "/notes.txt"), "notes");
    EXPECT_TRUE(present(f.manifest));

    // Clears every body, push file and map, and removes the working photo, so open must rebuild
    // everything from the saved files alone.
    f.manager().DeleteDocFiles();
    f.manager().ClearPushFiles();
    for (int kind = 0; kind < 3; ++kind) {
        dictionary.ClearKnownDictionary(kind);
        dictionary.ClearBodyDictionary(kind);
    }
    std::remove(f.working("photo.jpg").c_str());
    ASSERT_TRUE(f.open());
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(dictionary.known(kind), dictionary.referenced(kind)) << kind;
    const auto& opened = dictionary.known(0);
    EXPECT_EQ(opened.pictures.at(1).source, f.working("photo.jpg"));
    EXPECT_EQ(opened.pictures.at(1).copy_folder, f.manager().GetTempFolder());
    EXPECT_EQ(read_file(f.working("photo.jpg")), "jpeg");
    EXPECT_EQ(opened.pictures.at(2), saved.pictures.at(2));
    EXPECT_EQ(opened.pullfiles.at(3).file.title, "report.pdf");
    EXPECT_EQ(opened.pullfiles.at(3).picture.source, "http://example.com/p.gif");
    ASSERT_EQ(dictionary.push_files().size(), 1u);
    // The push file comes back as a copy in the working folder, flagged as copied.
    EXPECT_EQ(dictionary.push_files()[0].path, f.working("notes.txt"));
    EXPECT_TRUE(dictionary.push_files()[0].copied);
    EXPECT_EQ(read_file(f.manager().GetDocFileName(0, true)), "<html><body><pre>a\n\nb</pre></body></html>");
    EXPECT_EQ(read_file(f.manager().GetDocFileName(1, true)), "<p>lite</p>");
    // No text body was set before saving, so after opening it has no file name.
    EXPECT_EQ(f.manager().GetDocFileName(2, true), "");
    // The counter checked must be at least 3, the highest record number loaded.
    EXPECT_GE(f.context.object_counters.value(2), 3);
}

TEST(MessageExchange, NamesThatDifferByCaseKeepTheirOwnFiles)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.folder() + "/image.gif", "lower");
    std::string upper_folder = f.folder() + "/other";
    ASSERT_TRUE(core::file_path(upper_folder).create_folder());
    f.write(upper_folder + "/Image.GIF", "upper");
    auto& html = dictionary.referenced(0);
    html.pictures[1] = construct_picture_record_from_source(f.folder() + "/image.gif", "", 0);
    html.pictures[2] = construct_picture_record_from_source(upper_folder + "/Image.GIF", "", 0);
    // One file used by three kinds of object travels once.
    html.flashfiles[3] = construct_flash_record_from_source(f.folder() + "/image.gif", 0);
    html.pullfiles[4] = construct_pullfile_record_from_link(f.folder() + "/image.gif", 0);
    dictionary.known(0) = html;
    ASSERT_TRUE(f.save());
    EXPECT_EQ(read_file(f.pull + "/image.gif"), "lower");
    // The second name that matches "image.gif" apart from case is stored as "Image(0).GIF", with
    // the suffix before the extension. Its record's title follows the new name.
    EXPECT_EQ(read_file(f.pull + "/Image(0).GIF"), "upper");
    EXPECT_EQ(dictionary.known(0).pictures.at(2).title, "Image(0).GIF");
    EXPECT_EQ(dictionary.known(0).flashfiles.at(3).title, "image.gif");
    EXPECT_EQ(dictionary.known(0).pullfiles.at(4).file.title, "image.gif");
    // Only one file is made for the lower-case name, even though three records use it.
    EXPECT_FALSE(present(f.pull + "/image(0).gif"));

    // Two round trips check that each record keeps its own bytes after opening and saving again.
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.save());
    ASSERT_TRUE(f.open());
    EXPECT_EQ(read_file(dictionary.known(0).pictures.at(1).source.str()), "lower");
    EXPECT_EQ(read_file(dictionary.known(0).pictures.at(2).source.str()), "upper");
}

TEST(MessageExchange, HostileTitlesStayInsideTheFolders)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.folder() + "/source.gif", "gif");
    // Titles that climb out of a folder, are absolute, hold separators, or hold a line break.
    const char* titles[] = {"../x", "/etc/passwd", "C:\\Windows\\x", "a/b", "..", "x\ny"};
    std::int32_t id = 1;
    for (const char* title : titles) {
        auto record = construct_picture_record_from_source(f.folder() + "/source.gif", "", 0);
        record.title = title;
        dictionary.referenced(0).pictures[id++] = record;
    }
    dictionary.known(0) = dictionary.referenced(0);
    ASSERT_TRUE(f.save());
    ASSERT_TRUE(f.open());
    // After opening, every working copy sits directly in the temp folder, whatever its title was.
    for (const auto& [number, record] : dictionary.known(0).pictures)
        EXPECT_EQ(core::file_path(record.source.str()).parent_folder(), f.manager().GetTempFolder()) << number;
    // The "../x" title must not have produced a file beside the pull folder.
    EXPECT_FALSE(present(f.folder() + "/x"));
}

TEST(MessageExchange, PlaceholderNamedDownloadIsSavedFromItsPlainName)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.folder() + "/a.gif", "plain");
    dictionary.referenced(0).pictures[1]
        = construct_picture_record_from_source(f.folder() + "/[pull name=a.gif]", "", 0);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(read_file(f.pull + "/a.gif"), "plain");
    // The placeholder source in the record stays as it was given.
    EXPECT_EQ(dictionary.referenced(0).pictures.at(1).source, f.folder() + "/[pull name=a.gif]");
}

TEST(MessageExchange, AFileMissingOnOpenIsStillThereAfterTheNextSave)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.folder() + "/photo.jpg", "jpeg");
    dictionary.referenced(0).pictures[1] = construct_picture_record_from_source(f.folder() + "/photo.jpg", "", 0);
    ASSERT_TRUE(f.save());
    // The working folder cannot take the copy: the record keeps pointing at the message folder.
    const auto blocker = f.working("photo.jpg");
    ASSERT_TRUE(core::file_path(blocker).create_folder());
    f.write(blocker + "/inside", "x");
    // Open reports failure because the copy is blocked, but the record still names the copy in the
    // pull folder. That is why the next save can still store the bytes.
    EXPECT_FALSE(f.open());
    EXPECT_EQ(dictionary.known(0).pictures.at(1).source, f.pull + "/photo.jpg");
    ASSERT_TRUE(f.save());
    EXPECT_EQ(read_file(f.pull + "/photo.jpg"), "jpeg");
}

TEST(MessageExchange, AttachmentsInUseAreToldUnlessAgreedTo)
{
    message_fixture f;
    ASSERT_TRUE(core::file_path(f.push).create_folder());
    f.write(f.push + "/report.pdf", "pdf");
    const int holder = ::open((f.push + "/report.pdf").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // An exclusive flock on a push file is what makes the attachments count as in use.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    f.manager().attachments_in_use() = true;
    // With the flag already set, the call reports the files in use and clears the flag without
    // showing a message. Only the next call shows the OK message.
    EXPECT_TRUE(f.manager().warn_attachments_in_use(f.pull, f.push));
    EXPECT_FALSE(f.manager().attachments_in_use());
    f.host.expect_message(f.test.services.strings.text(242), platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION,
        platform::ui::IDOK);
    EXPECT_TRUE(f.manager().warn_attachments_in_use(f.pull, f.push));
    ::close(holder);
    // Once the lock is released, no attachment is in use and the call returns false.
    EXPECT_FALSE(f.manager().warn_attachments_in_use(f.pull, f.push));
}

TEST(MessageExchange, BodyPartsWithTheHtmlSectionOnlyMakeTheHtmlBody)
{
    message_fixture f;
    f.write(f.parts, "@@HTML_BODY_PART@@\n<p>only</p>\n@@HTML_BODY_PART_END@@\n");
    // The markers and the line ends around them are dropped, so the html body is just
    // "<p>only</p>". The kinds without a section get no file name.
    auto page = f.manager().LoadBodyParts(f.parts);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->text, "<p>only</p>");
    EXPECT_EQ(read_file(f.manager().GetDocFileName(0, true)), "<p>only</p>");
    EXPECT_EQ(f.manager().GetDocFileName(1, false), "");
    EXPECT_EQ(f.manager().GetDocFileName(2, false), "");

    // A "\r\n" file with only the text section: its tags are stripped, so "<b>bold</b> text" is
    // stored as "bold text".
    f.write(f.parts, "@@TXT_BODY_PART@@\r\n<b>bold</b> text\r\n@@TXT_BODY_PART_END@@\r\n");
    page = f.manager().LoadBodyParts(f.parts);
    ASSERT_TRUE(page);
    EXPECT_EQ(read_file(f.manager().GetDocFileName(2, true)), "bold text");
}

TEST(MessageExchange, AMessageSavedByTheWindowsProgramOpens)
{
    message_fixture f;
    ASSERT_TRUE(core::file_path(f.pull).create_folder());
    f.write(f.pull + "/photo.jpg", "jpeg");
    // "\r\n" line ends in the body become "\n", and the line end before the end marker is dropped,
    // giving "<p>a</p>\n\n<p>b</p>".
    f.write(f.parts, "@@HTML_BODY_PART@@\r\n<p>a</p>\r\n\r\n<p>b</p>\r\n@@HTML_BODY_PART_END@@\r\n");
    // The record's lines are source, name, FALSE, alternate text and number. The picture must come
    // back as number 7 with "A photo".
    f.write(f.manifest, one_picture_manifest("3.0.0.0", "photo.jpg\nphoto.jpg\nFALSE\nA photo\n7", "\r\n"));
    ASSERT_TRUE(f.open());
    EXPECT_EQ(read_file(f.manager().GetDocFileName(0, true)), "<p>a</p>\n\n<p>b</p>");
    const auto& picture = f.dictionary().known(0).pictures.at(7);
    EXPECT_EQ(picture.source, f.working("photo.jpg"));
    EXPECT_EQ(picture.alternate_text, "A photo");
    EXPECT_EQ(read_file(picture.source.str()), "jpeg");
    EXPECT_EQ(f.dictionary().referenced(0), f.dictionary().known(0));
    // The counter checked must be at least 7, the loaded picture's number.
    EXPECT_GE(f.context.object_counters.value(0), 7);
}

// The body names its objects' working copies in the folder of the session that saved it;
// opening moves every such path to this session's folder, where the copies are.
TEST(MessageExchange, WorkingCopyPathsOfAnEarlierSessionNameThisSessionsCopies)
{
    const std::string here = "/tmp/talverin-0/tfcNEW";
    struct row {
        const char* what;
        std::string text;
        std::string relocated;
    };
    // Absolute paths ending in a placeholder are moved to `here`. This includes unquoted values
    // with a suffix, CSS url() values, drive-letter paths and file URLs. Bare names, plain text,
    // //host paths and http addresses are left alone.
    const row rows[] = {
        {"a picture of an ended session", R"(<IMG src="/tmp/talverin-0/tfcOLD/[pull name=photo.png]">)",
            R"(<IMG src="/tmp/talverin-0/tfcNEW/[pull name=photo.png]">)"},
        {"a movie with its download suffix, unquoted, and a style's url",
            "<PARAM name=Movie value=/t/old/[pull name=a.swf]?download=yes><P style=\"background: url(/t/old/[pull name=b.gif])\">",
            "<PARAM name=Movie value=/tmp/talverin-0/tfcNEW/[pull name=a.swf]?download=yes>"
            "<P style=\"background: url(/tmp/talverin-0/tfcNEW/[pull name=b.gif])\">"},
        {"the Windows program's paths and a file URL",
            R"(<IMG src="C:\Documents and Settings\ann\Temp\tfc1\[pull name=x.gif]"><A href='file:///C:/T/[pull name=p.htm]'>)",
            R"(<IMG src="/tmp/talverin-0/tfcNEW/[pull name=x.gif]"><A href='/tmp/talverin-0/tfcNEW/[pull name=p.htm]'>)"},
        {"this session's own copies", R"(<IMG src="/tmp/talverin-0/tfcNEW/[pull name=photo.png]">)",
            R"(<IMG src="/tmp/talverin-0/tfcNEW/[pull name=photo.png]">)"},
        {"names, addresses and text stay", R"(<A href="[pull name=r.pdf]">see /x/[pull name=q] or //h/s/[pull name=n]</A><IMG src="http://h/[pull name=w.gif]">)",
            R"(<A href="[pull name=r.pdf]">see /x/[pull name=q] or //h/s/[pull name=n]</A><IMG src="http://h/[pull name=w.gif]">)"},
    };
    // SCOPED_TRACE labels any failure with the row's description.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string text = r.text;
        relocate_working_copies(text, here);
        EXPECT_EQ(text, r.relocated);
    }
}

TEST(MessageExchange, AMessageOfAnEndedSessionShowsItsPicturesFromThisSessionsCopies)
{
    message_fixture f;
    ASSERT_TRUE(core::file_path(f.pull).create_folder());
    f.write(f.pull + "/photo.png", "png");
    // The body's IMG names a copy in a session folder that no longer exists.
    f.write(f.parts, "@@HTML_BODY_PART@@\n<p><IMG src=\"/tmp/talverin-0/tfcGONE/[pull name=photo.png]\" quorbis_id=\"picture1\"></p>\n"
                     "@@HTML_BODY_PART_END@@\n");
    f.write(f.manifest, one_picture_manifest("3.4.0.1", "[pull name=photo.png]\nphoto.png\nFALSE\n\n1", "\n"));
    ASSERT_TRUE(f.open());
    const auto& picture = f.dictionary().known(0).pictures.at(1);
    EXPECT_EQ(read_file(picture.source.str()), "png");
    // The html body written on open must reference the picture's new working copy.
    EXPECT_NE(read_file(f.manager().GetDocFileName(0, true)).find("src=\"" + picture.source.str() + "\""), std::string::npos)
        << read_file(f.manager().GetDocFileName(0, true));
}

// A click-to page names its pictures by their copies in the folder of the session that saved
// it; opening moves those paths too. Before, once that folder was gone, every save of the
// message failed on the page's picture ("No such file or directory").
TEST(MessageExchange, AClickToPageOfAnEndedSessionNamesThisSessionsCopies)
{
    message_fixture f;
    ASSERT_TRUE(core::file_path(f.pull).create_folder());
    f.write(f.pull + "/photo.png", "png");
    f.write(f.pull + "/shop.html", "<p><IMG src=\"/tmp/talverin-0/tfcGONE/[pull name=photo.png]\" quorbis_id=\"picture1\"></p>");
    f.write(f.parts, "@@HTML_BODY_PART@@\n<p><A href=\"/tmp/talverin-0/tfcGONE/[pull name=shop.html]\" quorbis_id=\"clickto1\">"
                     "Shop</A></p>\n@@HTML_BODY_PART_END@@\n");
    // The manifest splices one click-to entry, whose page is shop.html, into the html section's
    // empty click-to list.
    auto manifest = one_picture_manifest("3.4.0.1", "[pull name=photo.png]\nphoto.png\nFALSE\n\n1", "\n");
    const std::string no_clicktos = "<clicktos>\n</clicktos>\n</html>";
    manifest.replace(manifest.find(no_clicktos), no_clicktos.size(),
        "<clicktos>\n<cli>\n<puf>\n[pull name=shop.html]\nshop.html\nFALSE\n<pic>\n\n\nFALSE\n\n1\n</pic>\nFALSE\n1\n"
        "</puf>\nhttp://example.com/shop\n</cli>\n</clicktos>\n</html>");
    f.write(f.manifest, manifest);
    ASSERT_TRUE(f.open());
    const auto& picture = f.dictionary().known(0).pictures.at(1);
    const auto page = f.dictionary().known(0).clicktos.at(1).file.source.str();
    // The page's IMG must now name the picture's working copy in this session, not the ended
    // session's path.
    EXPECT_EQ(read_file(page), "<p><IMG src=\"" + picture.source.str() + "\" quorbis_id=\"picture1\"></p>");
    EXPECT_EQ(read_file(picture.source.str()), "png");
}

TEST(MessageExchange, OpeningKeepsAWorkingCopyThatHoldsTheSavedBytesAndRewritesAnyOther)
{
    message_fixture f;
    auto& dictionary = f.dictionary();
    f.write(f.working("photo.jpg"), "jpeg");
    f.write(f.working("logo.gif"), "gif");
    auto& html = dictionary.referenced(0);
    html.pictures[1] = construct_picture_record_from_source(f.working("photo.jpg"), "A photo", 0);
    html.pictures[2] = construct_picture_record_from_source(f.working("logo.gif"), "Logo", 0);
    dictionary.known(0) = html;
    f.body(0, "<html><body><img src=photo.jpg><img src=logo.gif></body></html>");
    ASSERT_TRUE(f.save());

    // The photo's working copy still holds what was saved (dated long ago, so that a write
    // would show); the logo's was edited since.
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, f.working("photo.jpg").c_str(), long_ago, 0), 0);
    // Returns the file's modification time in whole seconds, so the test can tell whether open
    // rewrote the photo.
    const auto modified = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mtim.tv_sec;
    };
    f.write(f.working("logo.gif"), "edited logo, longer than the saved one");
    ASSERT_TRUE(f.open());
    EXPECT_EQ(read_file(f.working("photo.jpg")), "jpeg");
    // The unchanged old time shows the photo's copy was kept, not written again.
    EXPECT_EQ(modified(f.working("photo.jpg")), 1000000000);
    // The logo's edited copy differs from the saved bytes, so open puts the saved "gif" back.
    EXPECT_EQ(read_file(f.working("logo.gif")), "gif");
    EXPECT_EQ(dictionary.known(0).pictures.at(1).source, f.working("photo.jpg"));
    EXPECT_EQ(dictionary.known(0).pictures.at(2).source, f.working("logo.gif"));
}

TEST(MessageExchange, AFailedWriteNamesThePathThatFailedAndWhy)
{
    message_fixture f;
    const auto nowhere = f.folder() + "/gone/offer.dndtf.new";
    // The "gone" folder does not exist, so the write fails. The problem text names the path
    // followed by the system error.
    EXPECT_FALSE(f.manager().SaveBodyParts(nowhere));
    EXPECT_NE(f.manager().save_problem().find(nowhere + ": No such file or directory"), std::string::npos)
        << f.manager().save_problem();

    // A body that cannot be read fails the save: an empty body is never stored in its place.
    f.body(0, "<p>kept</p>");
    const auto unreadable = f.working("text_body.htm");
    // Pointing the text body at text_body.txt and putting a folder at text_body.htm shows that the
    // save reads the ".htm" twin and fails on it.
    ASSERT_TRUE(f.manager().SetDocFileName(2, f.working("text_body.txt")));
    ASSERT_TRUE(core::file_path(unreadable).create_folder());
    EXPECT_FALSE(f.manager().SaveBodyParts(f.parts + ".new"));
    EXPECT_EQ(f.manager().save_problem(), "Cannot read the file " + unreadable + ": Is a directory");

    // An object file that cannot be written into the staged folder names the staged copy.
    f.dictionary().referenced(0).pictures[1] = construct_picture_record_from_source(f.folder() + "/pic.gif", "pic.gif", 0);
    doc_manager_fixture::write(f.folder() + "/pic.gif", "gif");
    const auto staged_pull = f.folder() + "/staged/Pull_Files";
    ASSERT_TRUE(core::file_path(f.folder() + "/staged").create_folder());
    ASSERT_TRUE(core::file_path(staged_pull).create_folder());
    ASSERT_TRUE(core::file_path(staged_pull + "/pic.gif").create_folder()); // a folder where the copy goes
    EXPECT_FALSE(f.manager().ExchangeDictionary(1, staged_pull, f.folder() + "/staged/Push_Files",
        f.folder() + "/staged.objects"));
    // The message quotes the staged copy's path and says it is a folder.
    EXPECT_EQ(f.manager().save_problem(), "\"" + staged_pull + "/pic.gif\" is a folder");
}

TEST(MessageExchange, AFileMissingOnOpenIsToldOnceHoweverManyBodiesShowIt)
{
    message_fixture f;
    f.context.services.file_version = {3, 4, 0, 1}; // whose manifests keep every body's objects
    auto& dictionary = f.dictionary();
    f.write(f.working("photo.jpg"), "jpeg");
    const auto picture = construct_picture_record_from_source(f.working("photo.jpg"), "A photo", 0);
    for (int kind = 0; kind < 3; ++kind) {
        dictionary.referenced(kind).pictures[1] = picture;
        dictionary.known(kind) = dictionary.referenced(kind);
    }
    f.body(0, "<html><body><p>photo</p></body></html>");
    f.body(1, "<p>photo</p>");
    ASSERT_TRUE(f.save());
    // With the only stored copy deleted, every body that shows the picture would fail to find it
    // on open.
    ASSERT_EQ(std::remove((f.pull + "/photo.jpg").c_str()), 0);

    EXPECT_FALSE(f.open());
    // Even so, only one problem is recorded for the missing file.
    ASSERT_EQ(f.manager().open_problems().size(), 1u);
    EXPECT_NE(f.manager().open_problems()[0].find("photo.jpg"), std::string::npos) << f.manager().open_problems()[0];
}

TEST(MessageExchange, BodiesLoadedBeforeTheirObjectsAreConvertedWithoutAnotherMessagesObjects)
{
    message_fixture f;
    f.body(0, "<html><body><p>page</p></body></html>");
    f.body(1, "<p>lite</p>");
    ASSERT_TRUE(f.save());
    // The message open before had a pull file of the same number.
    f.dictionary().known(0).pullfiles[1].file.title = "other.pdf";
    bool converted = false;
    // Starts non-null, so the later check for nullptr proves the hook ran and saw no object maps.
    const object_maps* offered = &f.dictionary().known(0);
    // Records which object maps the manager offers while it converts a body. During open they must
    // be null rather than the maps from before.
    f.conversion().on_convert_file_for_aol = [&] {
        converted = true;
        offered = f.manager().conversion_objects();
    };
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(converted);
    EXPECT_EQ(offered, nullptr);
    // Once the objects are loaded, conversion uses the newly opened html maps.
    EXPECT_EQ(f.manager().conversion_objects(), &f.dictionary().known(0));
}
