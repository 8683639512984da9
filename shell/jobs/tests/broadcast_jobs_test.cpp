/*
 * Tests broadcast jobs made three ways: from a single file with job_from_file, from a saved
 * message's companion folder and body-parts file with CreateBroadcastJob, and as a shared job
 * whose last release removes its folder. The saved_message fixture builds a message with three
 * bodies, five pull files, one push file, an HTML body that refers to them and matching dictionary
 * records. Each test then changes the save mask, a body or a file before calling make_job. The
 * checks cover which bodies and files a job gets, how the sent body is rewritten, which failures
 * throw broadcast_job_error and what they name, and that a failed job leaves no temporary path
 * recorded.
 */
#include "shell/jobs/broadcast_jobs.h"

#include "shell/documents/tests/doc_manager_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

using namespace shell;
using shell::testing::doc_manager_fixture;

namespace {

// lstat does not follow links, so a dangling symbolic link still counts as present; any kind of
// entry does.
bool present(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A path with no '/' stays whole, since npos + 1 wraps to 0. Sorting lets the tests compare lists
// without depending on the job's order.
std::vector<std::string> names_of(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const auto& path : paths)
        names.push_back(path.substr(path.find_last_of('/') + 1));
    std::sort(names.begin(), names.end());
    return names;
}

// The file names of the job's pull files, sorted.
std::vector<std::string> pull_names(const broadcast::quorbis_broadcast& job)
{
    std::vector<std::string> paths;
    for (const auto& pull : job.pull_files())
        paths.push_back(pull.path);
    return names_of(paths);
}

// A saved message: its companion folder with bodies, object files and push files, and its
// body-parts file holding the HTML body.
struct saved_message : doc_manager_fixture {
    // Both names follow the message name "news.htm" that make_job passes, and the tests look up
    // copied files by these paths.
    std::string companion = folder() + "/news_files";
    std::string body_parts = folder() + "/news.dndtf";

    saved_message()
    {
        // The empty entry makes the companion folder itself before its subfolders; mkdir results
        // are ignored because the later writes and reads would fail anyway.
        for (const char* sub : {"", "/Message_Files", "/Pull_Files", "/Push_Files"})
            ::mkdir((companion + sub).c_str(), 0700);
        // Each file holds its own name as its content, so a test can tell which source file a job
        // copied by reading the copy.
        for (const char* body : {"Message_Body.htm", "Message_Body-AOL.htm", "Message_Body.txt"})
            write(companion + "/Message_Files/" + body, body);
        // lite.gif is referred to only by the HTML-lite picture that add_other_bodies records, so
        // jobs without it leave lite.gif out.
        for (const char* file : {"pic.gif", "Report.pdf", "clickto3_x.html", "go.gif", "lite.gif"})
            write(companion + "/Pull_Files/" + file, file);
        write(companion + "/Push_Files/terms.doc", "terms");
        // PIC.gif differs from pic.gif only in case, and picture5 is an outside address. The
        // expected pull lists hold pic.gif once, and neither of these fails the job.
        html("<IMG src=\"[pull name=pic.gif]\" quorbis_id=\"picture1\">"
             "<A href=\"[pull name=Report.pdf]\" quorbis_id=\"pullfile2\">r</A>"
             "<A href=\"[pull name=clickto3_x.html]\" quorbis_id=\"clickto3\">"
             "<IMG src=\"[pull name=go.gif]\" quorbis_id=\"clickto3\"></A>"
             "<IMG src=\"[pull name=PIC.gif]\" quorbis_id=\"picture4\">"
             "<IMG src=\"http://example.com/far.gif\" quorbis_id=\"picture5\">");
        // The record points outside the companion, but the first test reads "terms" from the job's
        // copy, so the bytes come from Push_Files.
        dictionary().push_files().push_back({"/elsewhere/terms.doc", false});
        // As opening the message left it: the click-to known with its picture.
        auto& clickto = dictionary().known(0).clicktos[3];
        // With click-to 3 of kind 0 recorded, clickto3_x.html is pulled with autopull 0 and go.gif
        // with autopull 1, as the first test expects.
        clickto.file = construct_object_record_from_source("[pull name=clickto3_x.html]", 0);
        clickto.picture = construct_picture_record_from_source("[pull name=go.gif]", "Go", 0);
    }

    // Replaces the whole body-parts file, so a test can swap in markers, an empty body or a
    // cut-short text.
    void html(const std::string& body) { write(body_parts, body); }

    // Returns the job or throws broadcast_job_error, which the failure tests catch.
    std::unique_ptr<broadcast::quorbis_broadcast> make_job()
    {
        return CreateBroadcastJob(&manager(), context, {"news.htm", companion, body_parts});
    }

    // The other kinds' body files, with a picture of their own for the HTML-lite body.
    void add_other_bodies()
    {
        // The job's bodies still come from the companion, since each one reads as
        // form_body_file_name(kind). These temp files give kinds 1 and 2 a document file name.
        for (int kind : {1, 2}) {
            auto name = "body" + std::to_string(kind) + ".htm";
            write(manager().GetTempFolder() + "/" + name, "b");
            ASSERT_TRUE(manager().SetDocFileName(kind, name));
        }
        // Kind 2's picture refers to pic.gif, which kind 0's body also uses; the pull lists still
        // name it once.
        dictionary().referenced(1).pictures[7] = construct_picture_record_from_source("[pull name=lite.gif]", "", 0);
        dictionary().referenced(2).pictures[1] = construct_picture_record_from_source("[pull name=pic.gif]", "", 0);
    }
};

}

// The extension picks the kind: ".TXT" in any case gives kind 2 and body.txt; ".html" or no
// extension gives kind 0 and body.htm. Only the last extension is dropped from the name, so
// "archive.tar.txt" becomes "archive.tar".
TEST(JobFromFile, NamesTheJobAndItsBodyByTheFile)
{
    doc_manager_fixture f;
    struct row {
        const char* file;
        const char* name;
        int kind;
        const char* body;
    } rows[] = {
        {"Notes.TXT", "Notes", 2, "body.txt"},
        {"page.html", "page", 0, "body.htm"},
        {"archive.tar.txt", "archive.tar", 2, "body.txt"},
        {"plain", "plain", 0, "body.htm"},
    };
    for (const auto& r : rows) {
        const auto path = f.folder() + "/" + r.file;
        f.write(path, r.file);
        auto job = job_from_file(path);
        EXPECT_EQ(job->name, r.name);
        ASSERT_EQ(job->bodies.size(), 1u) << r.file;
        // bodies is keyed by kind, and each body is a copy in the job's own temp folder holding
        // the file's bytes.
        EXPECT_EQ(job->bodies.at(r.kind), job->temp_folder() + "/" + r.body);
        EXPECT_EQ(shell::testing::read_file(job->bodies.at(r.kind)), r.file);
    }
    EXPECT_THROW(job_from_file(f.folder() + "/missing.htm"), broadcast_job_error);
}

// Mask 7 brings all three kinds, each body once. A file that several bodies refer to, such as
// pic.gif, is pulled once.
TEST(CreateBroadcastJob, EveryKindOfTheMaskBringsItsBodyAndEachFileOnce)
{
    saved_message f;
    f.add_other_bodies();
    f.manager().set_save_mask(7);
    // The manifest path is only checked for absence further down.
    const auto manifest = f.folder() + "/news.objects";
    auto job = f.make_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->name, "news");
    ASSERT_EQ(job->bodies.size(), 3u);
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(shell::testing::read_file(job->bodies.at(kind)), broadcast::quorbis_broadcast::form_body_file_name(kind));

    std::vector<std::string> pulled;
    for (const auto& pull : job->pull_files()) {
        pulled.push_back(pull.path);
        const auto name = pull.path.substr(pull.path.find_last_of('/') + 1);
        // Pictures (IMG sources, including the click-to's picture and the lite picture) are
        // auto-pulled; the linked report and the click-to page are not.
        const bool picture = name == "pic.gif" || name == "go.gif" || name == "lite.gif";
        EXPECT_EQ(pull.autopull, picture ? 1 : 0) << name;
        EXPECT_EQ(shell::testing::read_file(pull.path), name);
    }
    EXPECT_EQ(names_of(pulled),
        (std::vector<std::string> {"Report.pdf", "clickto3_x.html", "go.gif", "lite.gif", "pic.gif"}));
    EXPECT_EQ(names_of(job->push_files()), std::vector<std::string> {"terms.doc"});
    EXPECT_EQ(shell::testing::read_file(job->push_files()[0]), "terms");
    // Making a job writes no manifest, neither beside the message nor among the program's.
    EXPECT_FALSE(present(manifest));
    // is_empty reports errors through ec instead of throwing; a missing dictionaries folder passes
    // through the first operand.
    std::error_code ec;
    EXPECT_TRUE(!present(f.manager().dictionaries_folder())
        || std::filesystem::is_empty(f.manager().dictionaries_folder(), ec));
    // The job's temp folder must be among the context's recorded temporary paths.
    const auto recorded = f.context.temporary_paths.paths();
    EXPECT_NE(std::find(recorded.begin(), recorded.end(), job->temp_folder()), recorded.end());
}

// An attachment and a pull file with the same name are both kept. The push copy must hold the
// attachment's bytes and not the pulled file's "Report.pdf".
TEST(CreateBroadcastJob, AnAttachmentNamedLikeAPulledFileGoesWithItsOwnBytes)
{
    saved_message f;
    f.write(f.companion + "/Push_Files/Report.pdf", "attached report");
    f.dictionary().push_files().push_back({"/elsewhere/Report.pdf", false});
    auto job = f.make_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(names_of(job->push_files()), (std::vector<std::string> {"Report.pdf", "terms.doc"}));
    for (const auto& path : job->push_files())
        if (path.ends_with("/Report.pdf"))
            EXPECT_EQ(shell::testing::read_file(path), "attached report");
    EXPECT_EQ(pull_names(*job), (std::vector<std::string> {"Report.pdf", "clickto3_x.html", "go.gif", "pic.gif"}));
}

// Both editor style blocks go, matched by their title in any letter case and whether quoted or
// not. The CRLF after the first block goes too, while an untitled style block stays.
TEST(CreateBroadcastJob, TheSentBodyLeavesTheEditorsStyleBlockBehind)
{
    saved_message f;
    const std::string head = "<HTML><HEAD><TITLE>x</TITLE></HEAD>\r\n";
    const std::string style = "<style>P {color: red}</style>";
    const std::string body = "<BODY><P>Hi</P></BODY></HTML>";
    f.write(f.companion + "/Message_Files/Message_Body.htm",
        head + "<STYLE title=\"Quorbis_EDIT_style\" type=\"text/css\"><!--\r\nOBJECT {border: 1 solid}\r\n--></STYLE>\r\n"
            + style + "<style TITLE=quorbis_edit_STYLE></style>" + body);
    auto job = f.make_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(shell::testing::read_file(job->bodies.at(0)), head + style + body);
}

// Each object's empty src or href is filled from its quorbis_src_href or quorbis_src_bgsound
// attribute, with escapes such as %20 and &amp; kept verbatim. The original attributes stay as
// well.
TEST(CreateBroadcastJob, ObjectsHostedOutsideAreSentWithTheirAddresses)
{
    saved_message f;
    const std::string kept = "<P>quorbis_src_href stays as text</P><IMG src=\"[pull name=pic.gif]\">";
    f.write(f.companion + "/Message_Files/Message_Body.htm",
        "<BODY><IMG alt=\"Far\" src quorbis_id=\"picture1\" quorbis_src_href=\"http://example.com/a%20b.gif?x=1&amp;y=2\">"
        "<A href quorbis_id=\"pullfile2\" quorbis_src_href=\"http://example.com/report.pdf\">r</A>"
        "<BGSOUND src quorbis_src_bgsound=\"http://example.com/tune.mid\">" + kept + "</BODY>");
    auto job = f.make_job();
    ASSERT_TRUE(job);
    const auto sent = shell::testing::read_file(job->bodies.at(0));
    // Each address in the element's own source, and still where the service has always found it.
    for (const char* address : {" src=\"http://example.com/a%20b.gif?x=1&amp;y=2\"", " href=\"http://example.com/report.pdf\"",
             " src=\"http://example.com/tune.mid\"", "quorbis_src_href=\"http://example.com/a%20b.gif?x=1&amp;y=2\"",
             "quorbis_src_href=\"http://example.com/report.pdf\"", "quorbis_src_bgsound=\"http://example.com/tune.mid\""})
        EXPECT_NE(sent.find(address), std::string::npos) << address << " in " << sent;
    // Plain text naming the attribute, and a pull IMG without quorbis_id, come through unchanged.
    EXPECT_NE(sent.find(kept + "</BODY>"), std::string::npos) << sent;
}

// Mask 4 selects only kind 2, so only its picture's pic.gif is pulled. Kind 0's references are
// ignored and its body file is never written.
TEST(CreateBroadcastJob, AKindOutsideTheMaskBringsNothing)
{
    saved_message f;
    f.add_other_bodies();
    f.manager().set_save_mask(4);
    auto job = f.make_job();
    EXPECT_EQ(job->bodies.size(), 1u);
    EXPECT_EQ(job->bodies.count(2), 1u);
    EXPECT_EQ(pull_names(*job), std::vector<std::string> {"pic.gif"});
    EXPECT_FALSE(present(job->body_file_name(0, true)));
}

// With mask 2 only the HTML-lite body counts, and its picture's title names the file in
// Pull_Files. Titles with a separator or "..", and a file that does not exist, must each fail the
// job and leave no temporary path recorded.
TEST(CreateBroadcastJob, UnsafeNamesAndMissingFilesFailTheJobNamingThem)
{
    struct row {
        std::string title;  // of the HTML-lite body's picture, as the dictionary holds it
        std::string named;  // in the error
    } rows[] = {
        {"../x", "\"../x\""},
        {"a/b", "\"a/b\""},
        {"..", "\"..\""},
        {"gone.gif", "Pull_Files/gone.gif"},
    };
    for (const auto& r : rows) {
        saved_message f;
        f.html("");
        f.add_other_bodies();
        f.manager().set_save_mask(2);
        // Overwrites the title that add_other_bodies set to lite.gif.
        f.dictionary().referenced(1).pictures[7].title = r.title;
        try {
            f.make_job();
            ADD_FAILURE() << r.title;
        } catch (const broadcast_job_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.named), std::string::npos) << e.what();
        }
        EXPECT_TRUE(f.context.temporary_paths.paths().empty());
    }
    // A body missing from the message folder.
    saved_message f;
    // The companion's kind 0 body is removed, and the error must name its path relative to the
    // companion.
    f.html("");
    ::unlink((f.companion + "/Message_Files/Message_Body.htm").c_str());
    try {
        f.make_job();
        ADD_FAILURE();
    } catch (const broadcast_job_error& e) {
        EXPECT_NE(std::string(e.what()).find("Message_Files/Message_Body.htm"), std::string::npos) << e.what();
    }
}

// The fixture's own body has no markers and is taken whole. These markers split the file into an
// HTML part and a text part, and the whole form pulls only pic.gif.
TEST(CreateBroadcastJob, ABodyPartsFileCutShortMakesNoJob)
{
    const std::string whole = "@@HTML_BODY_PART@@\n<IMG src=\"[pull name=pic.gif]\" quorbis_id=\"picture1\">\n"
                              "@@HTML_BODY_PART_END@@\n@@TXT_BODY_PART@@\ntext\n@@TXT_BODY_PART_END@@\n";
    {
        saved_message f;
        f.html(whole);
        auto job = f.make_job();
        ASSERT_TRUE(job);
        EXPECT_EQ(pull_names(*job), std::vector<std::string> {"pic.gif"});
    }
    // The cuts are: just before the HTML end marker, inside the text part before its text, and
    // inside the final marker (its "@\n" dropped). Each must give the exact cut-short message and
    // record no temporary path.
    for (const auto cut : {whole.find("@@HTML_BODY_PART_END@@"), whole.find("text"), whole.size() - 2}) {
        saved_message f;
        f.html(whole.substr(0, cut));
        try {
            f.make_job();
            ADD_FAILURE() << cut;
        } catch (const broadcast_job_error& e) {
            EXPECT_EQ(std::string(e.what()),
                "Cannot broadcast \"news.htm\": its body-parts file \"" + f.body_parts + "\" is cut short");
        }
        EXPECT_TRUE(f.context.temporary_paths.paths().empty());
    }
}

// A null manager gives a null job rather than an exception, and sharing a null job gives an empty
// handle.
TEST(CreateBroadcastJob, NoManagerNoJob)
{
    saved_message f;
    EXPECT_EQ(CreateBroadcastJob(nullptr, f.context, {"news.htm", f.companion, f.body_parts}), nullptr);
    EXPECT_FALSE(share_broadcast_job(nullptr));
}

// The only holder is moved into another thread, which releases it. After join, the job's temp
// folder must no longer exist.
TEST(ShareBroadcastJob, TheLastReleaseOnAnotherThreadRemovesTheFolder)
{
    doc_manager_fixture f;
    const auto path = f.folder() + "/page.html";
    f.write(path, "<p>x</p>");
    auto shared = share_broadcast_job(job_from_file(path));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.use_count(), 1);
    const auto folder = shared->temp_folder();
    std::thread([held = std::move(shared)]() mutable { held.release(); }).join();
    EXPECT_FALSE(present(folder));
}
