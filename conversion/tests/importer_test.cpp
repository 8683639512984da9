/*
 * Tests the HTML importer: how it classifies links, where it looks for referenced files, and what
 * whole page imports produce. The fixture sets up a temporary folder holding the page's folder and
 * the message folder, an in-memory registry for form settings, and the object maps and counters
 * the importer fills. scripted_host answers each question from a queue and records it, so tests
 * check both the output and which questions were asked. make() rebuilds the importer over the same
 * maps, counters, host and settings, so what they hold carries across imports within a test. Later
 * tests cover charsets, chunked output through the form wrapper, hostile input, old preformatted
 * elements in a headless document, and failures.
 */
#include "conversion/bodies/text_body.h"
#include "conversion/form_wrapper/inner_html_cback.h"
#include "conversion/importer/html_importer.h"
#include "conversion/importer/link_classification.h"
#include "core/markup/ascii.h"
#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "platform/testing/memory_store.h"
#include "platform/testing/temporary_folder.h"
#include "platform/testing/test_services.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace {

using conversion::importer_host;
namespace fs = std::filesystem;

// The folder of shipped resources, given as a compile-time macro.
const std::string resources = TALVERIN_RESOURCES_DIR;

// This reads the file's bytes unchanged. A missing file gives an empty string.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The search resumes after the whole match, so matches do not overlap: "aaa" holds "aa" once.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// This parses the shipped MIME type list. ClassifiesByAddressAndType asserts that the list is not
// empty, so a missing file fails there rather than quietly changing the results.
conversion::mime_table shipped_types()
{
    return conversion::mime_table::from_text(read(resources + "/talverin/mime-types.txt"));
}

// Each source row of cases shares one kind, except the last. Script schemes match in any case. A
// fragment on the page's own name classes like a bare "#a", while one on another page does not.
// The parenthesised forward name is trimmed and matched in any case, but trailing text gives the
// kind of an ordinary address.
TEST(importer_links, ClassifiesByAddressAndType)
{
    const auto types = shipped_types();
    ASSERT_FALSE(types.empty());
    const struct {
        const char* href;
        int kind;
    } cases[] = {
        {"", 4}, {"#a", 4}, {"page.htm#a", 4}, {"VBScript:x", 4}, {"JaVaScRiPt:x", 4},
        {"other.htm#a", 3}, {"http://h/cgi?x=1", 3}, {"page.php?x=1", 3}, {"http://h/", 3},
        {"MAILTO:x@y", 5}, {"mailto:x@y", 5},
        {"http://h/a.ZIP", 2}, {"file:///d/a.pdf", 2}, {"[pull name=a.zip]", 2}, {"setup.exe", 2},
        {"(qb_sendafriend)", 6}, {" (QB_SendAFriend) ", 6}, {"(qb_sendafriend)x", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conversion::classify_link(c.href, "page.htm", types), c.kind) << c.href;
}

// A relative name is joined to the page's folder and normalised, with ".." resolved and
// backslashes turned into slashes. A file URL or an absolute path is used as its own path, and the
// pull syntax names a file in the page's folder.
TEST(importer_links, CandidatesAreThePagesFolderOrTheAbsolutePath)
{
    using conversion::resource_candidates;
    EXPECT_EQ(resource_candidates("x.gif", "/p"), std::vector<std::string> {"/p/x.gif"});
    EXPECT_EQ(resource_candidates("../x.gif", "/p/q"), std::vector<std::string> {"/p/x.gif"});
    EXPECT_EQ(resource_candidates("img\\x.gif", "/p"), std::vector<std::string> {"/p/img/x.gif"});
    EXPECT_EQ(resource_candidates("file:///abs/x.gif", "/p"), std::vector<std::string> {"/abs/x.gif"});
    EXPECT_EQ(resource_candidates("/abs/../x.gif", "/p"), std::vector<std::string> {"/x.gif"});
    EXPECT_EQ(resource_candidates("[pull name=a.zip]", "/p"), std::vector<std::string> {"/p/a.zip"});
    // The place in the page and the query name no file.
    EXPECT_EQ(resource_candidates("docs\\Seite 2.htm#top", "/p"), std::vector<std::string> {"/p/docs/Seite 2.htm"});
    EXPECT_EQ(resource_candidates("x.gif?v=2", "/p"), std::vector<std::string> {"/p/x.gif"});
    // A name written with escapes is also looked for under the name they stand for.
    EXPECT_EQ(resource_candidates("Fr%C3%BChling-Dateien/image%2801%29.jpg#x", "/p"),
        (std::vector<std::string> {"/p/Fr%C3%BChling-Dateien/image%2801%29.jpg", "/p/Fr\xC3\xBChling-Dateien/image(01).jpg"}));
    // "%00" gets no decoded variant. Fragment-only, web and data references give no candidates,
    // and neither does a 5000-character name.
    EXPECT_EQ(resource_candidates("a%00b.gif", "/p"), std::vector<std::string> {"/p/a%00b.gif"});
    EXPECT_TRUE(resource_candidates("#top", "/p").empty());
    EXPECT_TRUE(resource_candidates("http://h/x.gif", "/p").empty());
    EXPECT_TRUE(resource_candidates("data:image/gif;base64,AA", "/p").empty());
    EXPECT_TRUE(resource_candidates(std::string(5000, 'a'), "/p").empty());
}

// Answers the importer's questions from queues and records what was asked.
class scripted_host : public importer_host {
public:
    // With no queued answer, the host answers cancel.
    int ask_form_action() override
    {
        asked.push_back("form");
        return pop(form_answers, conversion::import_answer_cancel);
    }
    // With no queued answer, the host answers No and keeps the name. A queued answer with an empty
    // name gets the asked name filled in, so tests can queue answers that differ only in their
    // fields.
    missing_answer ask_missing_resource(const std::string& name) override
    {
        asked.push_back("missing " + name);
        if (missing_answers.empty())
            return {conversion::import_answer_no, false, name, false};
        auto answer = missing_answers.front();
        missing_answers.pop_front();
        if (answer.name.empty())
            answer.name = name;
        return answer;
    }
    // A queued nullopt stands for a browse that was cancelled, as does an empty queue.
    std::optional<std::string> choose_resource_file(const std::string& name) override
    {
        asked.push_back("browse " + name);
        if (chosen.empty())
            return std::nullopt;
        auto path = chosen.front();
        chosen.pop_front();
        return path;
    }
    // The warning goes into asked under a fixed string, which the tests compare against.
    void warn_foreign_page() override { asked.push_back("21077"); }
    // begin_wait and end_wait only count. Tests expect the count to be back at 0 after an import,
    // so every begin is matched by an end.
    void begin_wait() override { ++waits; }
    void end_wait() override { --waits; }

    std::deque<int> form_answers;
    std::deque<missing_answer> missing_answers;
    std::deque<std::optional<std::string>> chosen;
    std::vector<std::string> asked;
    int waits = 0;

private:
    static int pop(std::deque<int>& queue, int fallback)
    {
        if (queue.empty())
            return fallback;
        int value = queue.front();
        queue.pop_front();
        return value;
    }
};

// The listing holds paths relative to the folder, sorted, because the std::set_difference call
// below needs sorted ranges.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class importer : public ::testing::Test {
protected:
    importer()
    {
        fs::create_directories(page_folder());
        fs::create_directories(message_folder());
        settings_.tag_list_path = resources + "/talverin/aoltags.txt";
        settings_.report_path = folder_.file("aolincompatible.txt");
        settings_.types = shipped_types();
        settings_.clickto_texts = {1, "Please wait for page", "to load..."};
        settings_.text_style.sizes = conversion::default_font_sizes();
        settings_.text_style.size = 10;
    }

    std::string page_folder() const { return folder_.file("site"); }
    std::string message_folder() const { return folder_.file("message"); }
    std::string page(const std::string& name, const std::string& text)
    {
        const std::string path = page_folder() + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        write(path, text);
        return path;
    }

    // with_dtd loads the standard DTD into dtd_ first, which the unknown-tag and XHTML tests use.
    // emplace destroys any previous importer before building the new one, and the new one starts
    // over with the same maps and counters.
    conversion::quorbis_html_importer& make(bool with_dtd = false)
    {
        if (with_dtd)
            EXPECT_TRUE(core::LoadStandardDTD(dtd_, core::standard_dtd_folder(platform::testing::share_folder())));
        importer_.emplace(host_, maps_.pictures, maps_.clicktos, maps_.pullfiles, maps_.flashfiles, message_folder(),
            counters_, dtd_, forms_, settings_);
        return *importer_;
    }

    // Each call writes the page and imports it with a freshly built importer, so per-import state
    // such as the form answer does not carry over.
    conversion::import_result import(const std::string& name, const std::string& text)
    {
        return make().import_page(page(name, text));
    }

    // Declared first, so it is destroyed last, after the importer and the other members that hold
    // paths inside it.
    platform::testing::temporary_folder folder_;
    platform::testing::memory_store store_;
    platform::registry::profile profile_ {store_, "Software\\Holvane\\Talverin"};
    conversion::form_settings forms_ {profile_, "forms.test"};
    conversion::importer_settings settings_;
    scripted_host host_;
    shell::object_maps maps_;
    core::object_name_counters counters_;
    core::CDTDStrict dtd_;
    std::optional<conversion::quorbis_html_importer> importer_;
};

// Raising counter 0 to 40 beforehand still gives picture1, so numbering restarts per import. The
// link and its first picture share clickto1, the second picture takes picture2, and the mailto
// link takes 3 from the same count.
TEST_F(importer, NumbersRestartPerImportAndLinksDrawFromThePictureCounter)
{
    page("a.gif", "GIF89a-a");
    page("b.gif", "GIF89a-b");
    page("c.gif", "GIF89a-c");
    const std::string body = "<html><body><img src=a.gif><a href=\"http://h/\"><img src=b.gif alt=B><img src=c.gif></a>"
                             "<a href=\"mailto:x@y\">m</a></body></html>";
    counters_.raise_to_at_least(0, 40);
    auto result = import("p.htm", body);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_NE(result.body.find("quorbis_id=\"picture1\""), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("quorbis_id=\"clickto1\""), std::string::npos) << result.body;
    // the link's first picture takes the link's id, the second one a picture number of its own
    EXPECT_EQ(count(result.body, "quorbis_id=\"clickto1\""), 2u) << result.body;
    EXPECT_NE(result.body.find("quorbis_id=\"picture2\""), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("quorbis_id=\"mailto3\""), std::string::npos) << result.body;
    EXPECT_EQ(maps_.pictures.size(), 2u);
    ASSERT_EQ(maps_.clicktos.count(1), 1u);
    EXPECT_EQ(maps_.clicktos[1].target, "http://h/");
    EXPECT_EQ(maps_.clicktos[1].picture.alternate_text, "B");
    EXPECT_EQ(count(result.body, "<!--Quorbis-object-start-->"), count(result.body, "<!--Quorbis-object-end-->"));
    // The only question asked is the foreign-page warning. Every begin_wait was matched.
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"21077"}));
    EXPECT_EQ(host_.waits, 0);

    // a paste draws above the numbers the message holds
    const std::string pasted = importer_->scan_tags("<img src=\"http://h/x.gif\">", false);
    EXPECT_NE(pasted.find("quorbis_id=\"picture4\""), std::string::npos) << pasted;
}

// An object pasted from the message keeps its choice of text for the text body; one that
// carries none takes what the import finds (its picture's alternative text, else none).
TEST_F(importer, APastedObjectKeepsItsTextBodyAlternative)
{
    page("f.gif", "GIF89a-f");
    // An empty page is imported first so that importer_ exists for scan_tags.
    ASSERT_TRUE(import("p.htm", "<html><body></body></html>").ok);
    const std::string pasted = importer_->scan_tags(
        "<A href=\"mailto:editor@example.org\" quorbis_id=\"mailto4\" text_body_alt=\"write to us\">write to us</A>"
        "<A href=\"(qb_sendafriend)\" text_body_alt=\"Forward\"><IMG src=\"f.gif\" alt=\"F\"></A>"
        "<A href=\"mailto:a@b\">plain</A><IMG src=\"f.gif\" alt=\"P\" text_body_alt=\"Logo\">",
        false);
    EXPECT_NE(pasted.find("text_body_alt=\"write to us\""), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("text_body_alt=\"Forward\""), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("text_body_alt=\"Logo\""), std::string::npos) << pasted;
    EXPECT_NE(pasted.find("<A href=\"mailto:a@b\" quorbis_id=\"mailto"), std::string::npos) << pasted;
    // The plain link carries no choice of its own, so it gets a fresh number and a bare
    // text_body_alt attribute.
    EXPECT_NE(pasted.find("quorbis_id=\"mailto3\" text_body_alt>plain"), std::string::npos) << "the plain link takes none: " << pasted;
}

// A link to a page or file that is not there stays a link as written; the picture it shows
// is still the message's, recorded as the link's.
TEST_F(importer, ALinkToAMissingFileKeepsItsPicture)
{
    page("b.gif", "GIF89a-b");
    page("c.gif", "GIF89a-c");
    auto result = import("p.htm", "<html><body><a href=\"missing.html\"><img src=b.gif alt=B></a>"
                                  "<a href=\"gone.pdf\"><img src=c.gif alt=C></a></body></html>");
    ASSERT_TRUE(result.ok) << result.reason;
    // No clickto or pull file is recorded for either link. Each picture's number gives the
    // hyperlink id shared by the link and its picture, and each copy goes to the message folder.
    EXPECT_TRUE(maps_.clicktos.empty());
    EXPECT_TRUE(maps_.pullfiles.empty());
    EXPECT_NE(result.body.find("href=\"missing.html\""), std::string::npos) << result.body;
    EXPECT_EQ(count(result.body, "quorbis_id=\"clickto"), 0u) << result.body;
    EXPECT_EQ(count(result.body, "quorbis_id=\"pullfile"), 0u) << result.body;
    ASSERT_EQ(maps_.pictures.size(), 2u);
    for (const auto& [number, picture] : maps_.pictures) {
        const auto id = "quorbis_id=\"hyperlink" + std::to_string(number) + "\"";
        EXPECT_EQ(count(result.body, id), 2u) << "the link and its picture: " << result.body;
        EXPECT_EQ(picture.copy_folder, message_folder());
    }
    EXPECT_EQ(count(result.body, "<!--Quorbis-object-start-->"), count(result.body, "<!--Quorbis-object-end-->"));
}

// The program's own forward-to-a-friend link, pasted or imported again, stays one: its
// picture is recorded as the link's, as the link dialog records it, so the job takes it.
TEST_F(importer, AForwardToAFriendLinkStaysOneWithItsPicture)
{
    page("f.gif", "GIF89a-f");
    auto result = import("p.htm", "<html><body><a href=\"(qb_sendafriend)\"><img src=f.gif alt=F>Forward</a></body></html>");
    ASSERT_TRUE(result.ok) << result.reason;
    // Link and picture share sendfriend1. The picture is recorded under number 1 with its alt
    // text, and no clickto entry is made.
    EXPECT_EQ(count(result.body, "quorbis_id=\"sendfriend1\""), 2u) << result.body;
    EXPECT_NE(result.body.find("href=\"(qb_sendafriend)\""), std::string::npos) << result.body;
    EXPECT_TRUE(maps_.clicktos.empty());
    ASSERT_EQ(maps_.pictures.count(1), 1u);
    EXPECT_EQ(maps_.pictures[1].alternate_text, "F");
}

TEST_F(importer, BackgroundSoundFlashCommentsAndKeptTags)
{
    page("s.wav", "RIFF");
    page("m.swf", "FWS");
    page("bg.gif", "GIF89a");
    // The comment before html and the conditional comment go. The other comment stays, while the
    // page's own object markers are removed.
    const std::string body =
        "<!--before--><html><!--[if IE]>x<![endif]--><!--inside--><!--Quorbis-object-start-->"
        "<body background=bg.gif><bgsound src=s.wav><marquee>m</marquee>"
        "<object classid=\"CLSID:d27cdb6e-ae6d-11cf-96b8-444553540000\"><param name=movie value=m.swf>"
        "<param name=quality value=high><param name=SRC value=other.swf></object></body></html>";
    auto result = import("p.htm", body);
    ASSERT_TRUE(result.ok) << result.reason;
    const std::string& out = result.body;
    EXPECT_EQ(out.find("before"), std::string::npos);
    EXPECT_EQ(out.find("[if"), std::string::npos);
    EXPECT_NE(out.find("<!--inside-->"), std::string::npos);
    EXPECT_EQ(out.find("Quorbis-object-start"), std::string::npos) << "markers of the page go";
    EXPECT_NE(out.find("quorbis_src_bgsound="), std::string::npos) << out;
    EXPECT_EQ(maps_.pullfiles.size(), 1u);
    EXPECT_NE(out.find("<marquee>"), std::string::npos);
    EXPECT_NE(out.find("quorbis_id=\"flashfile1\""), std::string::npos) << out;
    // The movie parameter and the later SRC parameter both get the download query; the "quality"
    // parameter keeps its value, now quoted. The background image is the only picture, and the
    // sound becomes one pull file.
    EXPECT_EQ(count(out, "?download=yes&cpw=FP"), 2u) << "the later SRC gets the movie's value: " << out;
    EXPECT_NE(out.find("value=\"high\""), std::string::npos);
    EXPECT_EQ(maps_.flashfiles.size(), 1u);
    EXPECT_EQ(maps_.pictures.size(), 1u) << "the background";
}

TEST_F(importer, OwnGeneratorInAnyCaseAsksNothingAndUnknownTagsAreDroppedAndReported)
{
    // Loading the DTD lets the importer tell a foo tag is unknown. The tag is dropped and listed
    // in the report file, but its text stays. The generator meta, written here in capitals, means
    // no question is asked.
    auto& imp = make(true);
    auto result = imp.import_page(page("p.htm",
        "<html><head><meta name=generator content=\"QUORBIS veltrane wizard 3.4\"></head>"
        "<body><blink>b</blink><foo>f</foo><p>x</p></body></html>"));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(host_.asked.empty());
    EXPECT_EQ(result.body.find("<foo"), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("f"), std::string::npos);
    EXPECT_NE(result.body.find("QUORBIS veltrane"), std::string::npos) << "the meta is kept";
    const std::string report = read(folder_.file("aolincompatible.txt"));
    EXPECT_NE(report.find("<foo>"), std::string::npos) << report;
}

// Pages written as XHTML close their empty tags with a slash; the tags are known all the
// same and the page keeps its line breaks and rules.
TEST_F(importer, XhtmlEmptyTagsAreKnownTags)
{
    // Slash-closed br, hr, img and meta must be read as those elements, not dropped as unknown.
    page("a.png", "PNG");
    auto& imp = make(true);
    auto result = imp.import_page(page("p.htm",
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/></head>"
        "<body><p>one<br/>two<br />three</p><hr/><img src=\"a.png\" alt=\"A\"/></body></html>"));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(count(result.body, "<br"), 2u) << result.body;
    EXPECT_EQ(count(result.body, "<hr"), 1u) << result.body;
    EXPECT_NE(result.body.find("quorbis_id=\"picture1\""), std::string::npos) << result.body;
}

TEST_F(importer, FormQuestionOnceAndNeverAfterTheModeFlag)
{
    // Two forms and one form question per import. Modify replaces them with a single wrapper form
    // that ends just before </body>.
    const std::string body = "<html><body><p>a</p><form action=x><input name=q></form><form></form></body></html>";
    host_.form_answers = {conversion::IDC_FORM_MODIFY};
    auto modified = import("p.htm", body);
    ASSERT_TRUE(modified.ok);
    EXPECT_EQ(count(modified.body, "<form"), 1u) << modified.body;
    EXPECT_NE(modified.body.find("name=\"quorbis_form\""), std::string::npos) << modified.body;
    EXPECT_NE(modified.body.find("</form></body>"), std::string::npos) << modified.body;
    EXPECT_EQ(std::count(host_.asked.begin(), host_.asked.end(), "form"), 1);

    host_.asked.clear();
    host_.form_answers = {conversion::IDC_FORM_IGNORE};
    auto ignored = import("p.htm", body);
    EXPECT_EQ(count(ignored.body, "<form"), 2u) << ignored.body;
    EXPECT_EQ(ignored.body.find("quorbis_form"), std::string::npos);

    host_.asked.clear();
    host_.form_answers.clear();  // closing the box: Modify
    // An empty queue makes the host answer cancel, and the page is wrapped just as with Modify.
    auto closed = import("p.htm", body);
    EXPECT_NE(closed.body.find("quorbis_form"), std::string::npos);

    host_.asked.clear();
    auto& imp = make();
    // With the mode flag set, pasted markup keeps its one form and no question is asked.
    imp.set_mode_flag(true);
    const std::string pasted = imp.scan_tags("<form><input></form>", false);
    EXPECT_TRUE(host_.asked.empty());
    EXPECT_EQ(count(pasted, "<form"), 1u);
}

TEST_F(importer, MissingResourceAnswers)
{
    page("real.gif", "GIF");
    using answer = importer_host::missing_answer;
    // OK with the box checked: kept as typed, no copy
    host_.missing_answers = {answer {conversion::import_answer_ok, true, "http://cdn/typed.gif", true}};
    auto typed = import("p.htm", "<img src=gone.gif>");
    EXPECT_NE(typed.body.find("src=\"http://cdn/typed.gif\""), std::string::npos) << typed.body;
    EXPECT_TRUE(listing(message_folder()).empty());

    // OK unchecked, then a chosen file: copied; cancelled: untouched
    host_.missing_answers = {answer {conversion::import_answer_ok}, answer {conversion::import_answer_ok}};
    host_.chosen = {page_folder() + "/real.gif", std::nullopt};
    // gone.gif is answered OK and then browsed to real.gif, which is copied into the message
    // folder. lost.gif is also answered OK, but its browse returns nullopt, so it keeps its name
    // and nothing is copied.
    auto browsed = import("p.htm", "<img src=gone.gif><img src=lost.gif>");
    EXPECT_EQ(maps_.pictures.size(), 1u);
    EXPECT_NE(browsed.body.find("src=\"lost.gif\""), std::string::npos) << browsed.body;
    EXPECT_EQ(listing(message_folder()).size(), 1u);

    // No: asked again next time; No to All: never again
    host_.asked.clear();
    // The second answer, cancel, ends the questions for the rest of this import, so c.gif is never
    // asked about.
    host_.missing_answers = {answer {conversion::import_answer_no}, answer {conversion::import_answer_cancel}};
    (void)import("p.htm", "<img src=a.gif><img src=b.gif><img src=c.gif>");
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"missing a.gif", "missing b.gif"}));

    // Yes to All: this and later references as written, unasked
    host_.asked.clear();
    host_.missing_answers = {answer {conversion::IDC_YES_TO_ALL, true, "", false}};
    // Only a.gif is asked about. real.gif exists, yet it stays as written too, and c.gif is not
    // asked about.
    auto all = import("p.htm", "<img src=a.gif><img src=real.gif><img src=c.gif>");
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"missing a.gif"}));
    EXPECT_NE(all.body.find("src=\"a.gif\""), std::string::npos) << all.body;
    EXPECT_NE(all.body.find("src=\"real.gif\""), std::string::npos) << all.body;
}

// A word processor's web page names its pictures' folder and files with "%XX" escapes for
// their bytes beyond ASCII and their signs: the pictures are found and taken without a
// question. A file bearing the name as written is taken first.
TEST_F(importer, PicturesNamedWithEscapesAreFoundUnderTheNamesTheyStandFor)
{
    page("Fr\xC3\xBChling-Dateien/image(01).jpg", "first");
    page("caf\xC3\xA9's.gif", "cafe");
    page("100%41.gif", "literal");
    page("100A.gif", "decoded");
    auto result = import("Fr\xC3\xBChling.htm",
        "<html><body><img src=\"Fr%C3%BChling-Dateien/image%2801%29.jpg\"><img src=\"caf%C3%A9%27s.gif\">"
        "<img src=\"100%41.gif\"></body></html>");
    ASSERT_TRUE(result.ok) << result.reason;
    // Pictures are numbered in page order, so number 3 is the "100%41.gif" reference. It reads the
    // literal file's content, not that of the decoded name.
    ASSERT_EQ(maps_.pictures.size(), 3u);
    EXPECT_EQ(read(maps_.pictures[1].source.str()), "first");
    EXPECT_EQ(read(maps_.pictures[2].source.str()), "cafe");
    EXPECT_EQ(read(maps_.pictures[3].source.str()), "literal");
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"21077"}));
}

TEST_F(importer, PathsStayWithinThePagesFolderAndOnlyRegularFilesAreTaken)
{
    page("logo.gif", "page-logo");
    page("sub/logo.gif", "sub-logo");
    write(folder_.file("up.gif"), "up");
    const std::string absolute = folder_.file("abs.gif");
    write(absolute, "abs");
    // A FIFO, a device and a directory all have picture names. None is a regular file, so each one
    // leads to a missing-file question.
    ASSERT_EQ(::mkfifo((page_folder() + "/fifo.gif").c_str(), 0600), 0);
    fs::create_directories(page_folder() + "/dir.gif");
    const auto before = listing(folder_.path());

    // the current folder holds a logo.gif too: the page's own is taken
    const auto cwd = fs::current_path();
    // The working folder also holds a logo.gif, which shows that lookup starts from the page's
    // folder. It is restored before any ASSERT, since a failing one would return and leave the
    // process inside a folder that is about to be removed.
    fs::current_path(page_folder() + "/sub");
    auto result = import("p.htm",
        "<img src=logo.gif><img src=sub/logo.gif><img src=\"../up.gif\"><img src=\"file://" + absolute
            + "\"><img src=fifo.gif><img src=/dev/zero><img src=dir.gif>");
    fs::current_path(cwd);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(maps_.pictures.size(), 4u);
    EXPECT_EQ(read(maps_.pictures[1].source.str()), "page-logo");
    EXPECT_EQ(read(maps_.pictures[2].source.str()), "sub-logo");
    EXPECT_NE(maps_.pictures[1].source, maps_.pictures[2].source) << "two logo.gif, two copies";
    EXPECT_EQ(read(maps_.pictures[3].source.str()), "up");
    EXPECT_EQ(read(maps_.pictures[4].source.str()), "abs");
    // "/dev/zero" is asked about under its absolute name, like the other two, and is not read.
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"missing fifo.gif", "missing /dev/zero", "missing dir.gif"}));

    auto after = listing(folder_.path());
    std::vector<std::string> added;
    // The only new paths allowed are under the message folder, the page itself and the report.
    // Every picture's source must be a copy in the message folder.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    for (const auto& name : added)
        EXPECT_TRUE(name.rfind("message", 0) == 0 || name == "site/p.htm" || name == "aolincompatible.txt") << name;
    for (const auto& [number, record] : maps_.pictures)
        EXPECT_EQ(fs::path(record.source.str()).parent_path(), fs::path(message_folder())) << record.source.str();
}

TEST_F(importer, CharsetsDecodeToUtf8)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"1252", "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\"><p>caf\xE9 \x93q\x94</p>",
            "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"sjis", "<meta charset=Shift_JIS><p>\x93\xFA\x96\x7B</p>", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"utf16le", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), "<p>\xC3\xA9"},
        {"utf16be", std::string("\xFE\xFF\0<\0p\0>\0\xE9", 10), "<p>\xC3\xA9"},
        {"bad utf8", "<p>a\xC3(</p>", "a\xC3\x83("},
        {"unknown", "<meta charset=x-unknown><p>\xC3\xA9</p>", "\xC3\xA9"},
        {"nul", std::string("<p>a\0b</p>", 10), "a\xEF\xBF\xBD" "b"},
        {"nul and blanks", std::string("<p>a\0b%20c</p>", 13), "a\xEF\xBF\xBD" "b c"},
        {"blanks", "<p>%20a%20b%2%20%20c%20</p>", " a b%2  c "},
        {"1252 blanks", "<meta charset=windows-1252><p>caf\xE9%20x</p>", "caf\xC3\xA9 x"},
    };
    // The cases cover a charset named in a Content-Type meta or a charset meta, and both UTF-16
    // byte orders marked at the start. They also cover malformed UTF-8, an unknown charset, and
    // NUL bytes, each replaced. "%20" becomes a blank, while an incomplete "%2" is kept.
    for (const auto& c : cases) {
        const std::string text = conversion::decode_import_bytes(c.bytes);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ": " << text;
    }
    // After decoding, the page's charset declarations must say utf-8, and the old charset name
    // must be gone.
    auto result = import("m.htm", "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\">"
                                  "<meta charset=\"windows-1252\"></head><body>\xE9</body></html>");
    EXPECT_NE(result.body.find("charset=utf-8"), std::string::npos) << result.body;
    EXPECT_EQ(result.body.find("1252"), std::string::npos) << result.body;
}

// The import hands its output on to the form wrapper a chunk at a time: a page of many
// chunks gives the body that scanning it whole and wrapping that gives, with a link whose
// file is missing renamed across the chunks and the form question met halfway down.
TEST_F(importer, ALargePageImportsAsItDoesWhole)
{
    std::string articles;
    // Articles are added until the text reaches 512 KiB, so the import hands its output on in many
    // chunks.
    for (int n = 1; articles.size() < (std::size_t(1) << 19); ++n) {
        const auto number = std::to_string(n);
        articles += "<h3><a name=\"item" + number + "\">Item " + number + "</a></h3><p>Text &amp; more%20text for "
            + number + ", <a href=\"#top\">top</a> <a href=\"mailto:e@example.com\">write</a></p>\n";
    }
    // The split falls at the first "<h3>" at or after the middle. An extra "</a>" there closes the
    // gone.pdf link opened in the head, so the link's start and end lie far apart, and the form in
    // with_form sits at the same spot.
    const std::size_t middle = articles.find("<h3>", articles.size() / 2);
    const std::string head = "<html><head><title>t</title></head><body><a name=top></a><a href=\"gone.pdf\"><img src=gone.gif>";
    const std::string tail = "</body></html>";
    const std::string form = "<form action=\"http://example.com/join\"><input name=q value=\"a&b\"></form>";
    const std::string plain = head + articles.substr(0, middle) + "</a>" + articles.substr(middle) + tail;
    const std::string with_form = head + articles.substr(0, middle) + "</a>" + form + articles.substr(middle) + tail;
    const struct {
        const char* what;
        // A reference works here because plain and with_form outlive cases.
        const std::string& page;
        std::deque<int> answers;
        std::size_t wrappers;
    } cases[] = {
        {"no form", plain, {}, 0},
        {"a form, wrapped", with_form, {conversion::IDC_FORM_MODIFY}, 1},
        {"a form, kept", with_form, {conversion::IDC_FORM_IGNORE}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_.form_answers = c.answers;
        const auto imported = make().import_page(page("large.htm", c.page));
        ASSERT_TRUE(imported.ok) << imported.reason;

        // The import used up the queued answers, so they are queued again for the whole-page scan.
        host_.form_answers = c.answers;
        auto& whole = make();
        // Resetting the counters makes the whole scan number objects from 1, as the import did.
        counters_.reset();
        const std::string scanned = whole.scan_tags(conversion::decode_import_bytes(c.page), true);
        conversion::form_wrapper_flags flags;
        // The wrapper flags are built the way the import builds them: hidden mode from the
        // registry, wrapping from the form answer the scan received.
        flags.hidden_mode = conversion::is_form_registration_mode(forms_);
        flags.wrap = whole.wrap_forms();
        const std::string expected = conversion::copy_page_through_form_wrapper(scanned, flags, forms_);

        // The message shows 120 characters around the first differing byte, rather than two
        // half-megabyte strings.
        const auto differ = std::mismatch(imported.body.begin(), imported.body.end(), expected.begin(), expected.end());
        const auto at = static_cast<std::size_t>(differ.first - imported.body.begin());
        EXPECT_TRUE(imported.body == expected) << "sizes " << imported.body.size() << " and " << expected.size()
                                               << ", first difference at " << at << ": "
                                               << imported.body.substr(at > 60 ? at - 60 : 0, 120);
        // The link and its picture, far apart in the output, both got the hyperlink's number.
        EXPECT_EQ(count(imported.body, "href=\"gone.pdf\" quorbis_id=\"hyperlink"), 1u);
        EXPECT_EQ(count(imported.body, "<img src=\"gone.gif\" quorbis_id=\"hyperlink"), 1u);
        EXPECT_EQ(count(imported.body, "name=\"quorbis_form\""), c.wrappers);
    }
}

TEST_F(importer, BrokenAndHostileInputKeepsEveryTextCharacter)
{
    auto& imp = make();
    const struct {
        const char* in;
        const char* kept;
    } cases[] = {
        {"a < b", "a &lt; b"},
        {"x<3", "x&lt;3"},
        {"<<b>z", "&lt;<b>z"},
        {"<p>cut <b", "cut "},
        {"<p>y<!-- open", "y"},
        {"<a href=x>no end", "no end"},
        {"<script>if (a<b) x();</SCRIPT><img src=\"http://h/q.gif\">", "if (a<b) x();</SCRIPT>"},
        {"<script>never closed <p>", "never closed <p>"},
        // markup inside a value, a forged object marker among it, is kept as entities
        {"<p title=\"a<!--Quorbis-object-start-->b\">t", "<p title=\"a&lt;!--Quorbis-object-start--&gt;b\">t"},
        // a name running into another "<" is text, and what follows is read afresh
        {"<htmlB<b>z", "&lt;htmlB<b>z"},
        // a raw body keeps its text; a comment naming an object marker is emptied
        {"<script>a<!-- b --><!--Quorbis-object-end-->c</script>", "<script>a<!-- b --><!-- -->c</script>"},
        // a comment written with white space after "<!" goes under the comments' rules
        {"<html>x<! --note-->y", "x<!--note-->y"},
    };
    // Each case needs only its kept text to appear somewhere in the output. Text is never lost; a
    // "<" that does not open a tag is escaped, and an unclosed script keeps its text.
    for (const auto& c : cases)
        EXPECT_NE(imp.scan_tags(c.in, false).find(c.kept), std::string::npos) << c.in;
    for (const char* page : {"<img src=\"http://h/x.gif\" alt=\"<!--Quorbis-object-end-->\">",
             "<html><x<!--Quorbis-object-start--><img src=\"http://h/x.gif\"></html>",
             // a missing picture kept as typed: the reference as written goes back as entities
             "<img src=\"<!--Quorbis-object-end-->",
             // a raw body keeps its text but no marker
             "<script>x<!--Quorbis-object-end-->y</script>", "<style><!--Quorbis-object-start-->",
             "<script><!-<!--Quorbis-object-end-->-Quorbis-object-end-->",
             // a comment written with white space after "<!" is read as one
             "<html>x<!\t--Quorbis-object-end-->y</html>"}) {
        const std::string forged = imp.scan_tags(page, false);
        // Whatever the input, object start and end markers must come out in equal numbers.
        EXPECT_EQ(count(forged, "<!--Quorbis-object-start-->"), count(forged, "<!--Quorbis-object-end-->")) << forged;
    }
    host_.asked.clear(); // the missing picture above was asked about
    // after a closing SCRIPT in capitals the scan goes on
    EXPECT_NE(imp.scan_tags("<script>x</SCRIPT><img src=\"http://h/q.gif\">", false).find("quorbis_id"),
        std::string::npos);

    std::string nested;
    // 100000 nested open links must each get an upper-case end tag, with the text after them kept.
    for (int i = 0; i < 100000; ++i)
        nested += "<a href=#x>";
    nested += "deep";
    const std::string deep = imp.scan_tags(nested, false);
    EXPECT_NE(deep.find("deep"), std::string::npos);
    EXPECT_EQ(count(deep, "</A>"), 100000u);

    std::string attributes = "<p";
    // A single tag with 100000 attributes must still be read to its end, leaving the text after
    // it.
    for (int i = 0; i < 100000; ++i)
        attributes += " a" + std::to_string(i) + "=1";
    attributes += ">t";
    EXPECT_NE(imp.scan_tags(attributes, false).find(">t"), std::string::npos);

    // The 10 MiB src is kept in the output.
    const std::string huge = "<img src=\"" + std::string(10 << 20, 'x') + ".gif\">";
    EXPECT_NE(imp.scan_tags(huge, false).find(std::string(1000, 'x')), std::string::npos);
    EXPECT_TRUE(host_.asked.empty()) << "a reference too long for a file is not looked up";
}

TEST_F(importer, ScriptAndDataReferencesStayAsWritten)
{
    page("x.gif", "GIF");
    auto result = import("p.htm",
        "<html><body><a href=\"JaVaScRiPt:go()\"><img src=\"data:image/gif;base64,R0lG\"></a>"
        "<table background=\"javascript:x\"><tr><td>c</td></tr></table>"
        "<object classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000\"><param name=movie value=\"about:blank\">"
        "</object></body></html>");
    ASSERT_TRUE(result.ok);
    EXPECT_NE(result.body.find("href=\"JaVaScRiPt:go()\""), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("quorbis_id=\"hyperlink"), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("data:image/gif;base64,R0lG"), std::string::npos);
    EXPECT_NE(result.body.find("javascript:x"), std::string::npos);
    EXPECT_NE(result.body.find("about:blank"), std::string::npos);
    EXPECT_TRUE(maps_.empty());
    EXPECT_EQ(host_.asked, (std::vector<std::string> {"21077"}));
    EXPECT_TRUE(listing(message_folder()).empty());
}

// The words of XMP, LISTING and PLAINTEXT reach the message as the page showed them: a PRE
// that the editor keeps through saving and opening again, and whose text is the text body's.
TEST_F(importer, OldPreformattedElementsKeepTheirTextThroughSaveReopenAndTextBody)
{
    const struct {
        const char* what;
        const char* page;
        const char* shown;  // the PRE's text
    } cases[] = {
        {"xmp", "<p>before</p><xmp><b>not bold</b> & a < b</xmp><p>after</p>", "<b>not bold</b> & a < b"},
        {"references, comments and markers are text", "<XMP title=t>&amp; &nbsp;<!--Quorbis-object-start--><img src=a.gif>"
            "</xmp ><p>after</p>", "&amp; &nbsp;<!--Quorbis-object-start--><img src=a.gif>"},
        {"xmp keeps its first line end", "<xmp>\n<i>line</i>\n</xmp>", "\n<i>line</i>\n"},
        {"xmp ends only at its own end tag", "<xmp>a</xmpx>b</XMP/>c", "a</xmpx>b"},
        {"listing is pre", "<listing>\r\n<i>x</i> &amp; y\n</listing><p>after</p>", "x & y\n"},
        // the page's own end tags (written around each case) are text too
        {"plaintext runs to the end", "<p>a</p><plaintext><u>rest</u>\n", "<u>rest</u>\n</body></html>"},
    };
    // The manual queue runs its work only when run_pending is called, so open() calls it after
    // each load before the document is read.
    html::manual_ui_queue queue;
    html::contract::recording_host host;
    html::headless_ports ports;
    ports.queue = &queue;
    auto doc = html::make_headless_document(host, ports);
    host.doc = doc.get();
    const auto open = [&](const std::string& page) {
        EXPECT_EQ(doc->load_bytes(page), html::S_OK);
        queue.run_pending();
    };
    // Carriage returns are removed before comparing, so line-end differences between load and save
    // do not count.
    const auto plain = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    // pre_text returns the text of the only PRE, or empty when there is none or more than one, so
    // a case that yields two PREs fails.
    const auto pre_text = [&] {
        std::string text;
        const auto pre = doc->all()->tags("PRE");
        if (pre && pre->length() == 1)
            (void)pre->item(0L)->inner_text(text);
        return plain(text);
    };
    auto& imp = make(true);
    for (const auto& c : cases) {
        auto result = imp.import_page(page("p.htm", std::string("<html><body>") + c.page + "</body></html>"));
        ASSERT_TRUE(result.ok) << c.what;
        // XMP, LISTING and PLAINTEXT must not survive the import in any case. With no object
        // imported, there are no object markers either.
        for (const char* old : {"<xmp", "<listing", "<plaintext"})
            EXPECT_EQ(core::find_ignoring_case(result.body, old), std::string::npos) << c.what << ": " << result.body;
        EXPECT_TRUE(maps_.empty()) << c.what << ": nothing in the text is imported";
        EXPECT_EQ(count(result.body, "<!--Quorbis-object-start-->"), 0u) << c.what << ": " << result.body;

        open(result.body);
        EXPECT_EQ(pre_text(), c.shown) << c.what << ": imported " << result.body;
        const std::string saved = doc->html();
        open(saved);
        EXPECT_EQ(pre_text(), c.shown) << c.what << ": reopened " << saved;
        // Saving, reopening and saving again must give the same HTML, so the PRE survives a round
        // trip unchanged.
        EXPECT_EQ(doc->html(), saved) << c.what;

        std::string text_body_page = saved;
        // The text body is built from the saved page with identity passes, and its body text must
        // contain the PRE's text.
        conversion::rewrite_links_for_text_body(text_body_page, conversion::identity_body_passes());
        open(text_body_page);
        std::string text;
        ASSERT_EQ(doc->body()->inner_text(text), html::S_OK);
        EXPECT_NE(plain(text).find(plain(c.shown)), std::string::npos) << c.what << ": text body " << text;
    }
}

TEST_F(importer, FailuresNameTheFileAndLeaveNoTarget)
{
    auto& imp = make();
    const std::string target = folder_.file("out.htm");
    // A missing source and a folder given as source both fail with the name in the reason. Neither
    // creates the target.
    auto missing = imp.import(folder_.file("none.htm"), target);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("none.htm"), std::string::npos);
    auto folder = imp.import(page_folder(), target);
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.reason.find("site"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));

    const std::string source = page("p.htm", "<p>x</p>");
    // A target in a folder that does not exist fails, and the reason names the target.
    auto unwritable = imp.import(source, folder_.file("no/such/folder/out.htm"));
    EXPECT_FALSE(unwritable.ok);
    EXPECT_NE(unwritable.reason.find("out.htm"), std::string::npos);

    auto ok = imp.import(source, target);
    ASSERT_TRUE(ok.ok) << ok.reason;
    // A successful import writes exactly the returned body to the target.
    EXPECT_EQ(read(target), ok.body);
}

TEST_F(importer, FailingCopyKeepsTheReferenceNamed)
{
    page("x.gif", "GIF");
    fs::remove_all(message_folder());
    // A file now sits where the message folder was, so copying the picture fails.
    write(message_folder(), "not a folder");
    auto result = import("p.htm", "<img src=x.gif>");
    ASSERT_TRUE(result.ok);
    // The reference keeps its name, one problem names the file, and no picture is recorded.
    EXPECT_NE(result.body.find("src=\"x.gif\""), std::string::npos) << result.body;
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("x.gif"), std::string::npos);
    EXPECT_TRUE(maps_.pictures.empty());
}

TEST_F(importer, WindowsTextFileImports)
{
    // A .TXT name in capitals is imported as text. Its bytes are decoded to UTF-8, carriage
    // returns are removed, and the one web address in it becomes a clickto entry.
    auto result = import("note.TXT", "caf\xE9 at http://h/p\r\nnext line\r\n");
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_NE(result.body.find("caf\xC3\xA9"), std::string::npos) << result.body;
    EXPECT_NE(result.body.find("next line"), std::string::npos);
    EXPECT_EQ(result.body.find('\r'), std::string::npos);
    EXPECT_EQ(maps_.clicktos.size(), 1u);
}

}
