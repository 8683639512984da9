/*
 * Tests the body conversions: the AOL conversion of a page under a tag policy file, the rewriting
 * of links and pictures for text bodies, and the adjustment of a page head, both whole and written
 * in pieces. They also cover the choice of the page a view shows for a document. The AOL tests
 * share a fixture that holds a temporary folder and a scripted_passes object; that object records
 * each page pass it is asked to run, can be made to fail either pass, and answers pull-name
 * lookups from two maps. The other tests build their own passes and folders.
 */
#include "conversion/bodies/aol_conversion.h"
#include "conversion/bodies/body_error.h"
#include "conversion/bodies/page_head.h"
#include "conversion/bodies/text_body.h"
#include "conversion/vocabulary/vocabulary_texts.h"
#include "platform/testing/temporary_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

namespace {

using conversion::body_error;

// Both paths come from definitions the build supplies: the shipped policy lives under resources
// and the sample messages under data.
const std::string resources = TALVERIN_RESOURCES_DIR;
const std::string data = CONVERSION_TEST_DATA;

// Reads the whole file byte for byte; a file that cannot be opened yields an empty string, so
// callers that need content assert on it.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode keeps CR, LF and CR LF exactly as given, which the line-break tests depend on; the
// temporary stream closes at the end of the statement, so the file is complete before the next
// line reads it.
void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Identity passes that can be told to fail and that know a few pull files by number and name.
class scripted_passes : public conversion::identity_body_passes {
public:
    // The call is recorded before the check, so a failing pass still shows in calls; when
    // fail_text is set the base pass is not run at all.
    bool reparse_html_text_pass(std::string& text) override
    {
        calls.push_back("text");
        return !fail_text && identity_body_passes::reparse_html_text_pass(text);
    }
    // The flag is recorded as "alignment 1" or "alignment 0", so a test can see which flag the
    // conversion passed down.
    bool reparse_html_alignment_pass(std::string& text, bool flag) override
    {
        calls.push_back(flag ? "alignment 1" : "alignment 0");
        return !fail_alignment && identity_body_passes::reparse_html_alignment_pass(text, flag);
    }
    // Lookup keyed by kind and number; an unknown pair gives nullopt, and the placeholder lookup
    // then decides, as pullfile9 does below.
    std::optional<std::string> find_pull_name(int kind, int number) const override
    {
        auto found = by_number.find({kind, number});
        return found == by_number.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // Maps a placeholder's name to the name shown; for example, "b.zip" gives "named.zip" in the
    // anchor test.
    std::optional<std::string> find_pull_name_by_placeholder(std::string_view name) const override
    {
        auto found = by_placeholder.find(std::string(name));
        return found == by_placeholder.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

    bool fail_text = false;
    bool fail_alignment = false;
    // Order of the pass calls, checked against an exact list.
    std::vector<std::string> calls;
    std::map<std::pair<int, int>, std::string> by_number;
    std::map<std::string, std::string> by_placeholder;
};

// With a policy path that does not exist, the result is the page after the passes alone.
const std::string no_policy = "/nonexistent/aoltag.policy.txt";

class aol_conversion : public ::testing::Test {
protected:
    // Writes under one fixed name, so each call replaces the policy written before it in the same
    // test.
    std::string policy(const std::string& text)
    {
        const std::string path = folder_.file("aoltag.policy.txt");
        write(path, text);
        return path;
    }

    platform::testing::temporary_folder folder_;
    scripted_passes passes_;
};

TEST_F(aol_conversion, TableRowTextLosesItsLineBreaksOnlyInsideTheRow)
{
    // Inside a cell, CR LF becomes a single blank, and the output indents the row and the cell on
    // new lines.
    EXPECT_EQ(conversion::convert_for_aol("<table><tr><td>a\r\nb</td></tr></table>", false, passes_, no_policy),
        "<table>\n <tr>\n  <td>a b</td></tr></table>");
    const std::string outside = conversion::convert_for_aol("<p>a\r\nb\rc\nd</p>", false, passes_, no_policy);
    // Outside a table, every kind of line end is kept as written.
    EXPECT_NE(outside.find("a\r\nb\rc\nd"), std::string::npos) << outside;
    const std::string pre = conversion::convert_for_aol("<table><tr><td><pre>a\r\nb</pre></td></tr></table>", false,
        passes_, no_policy);
    // Preformatted text in a cell still turns its line ends into breaks.
    EXPECT_NE(pre.find("a<br>b"), std::string::npos) << pre;
}

// The reader shows no PRE: its lines stay lines, each ending in a line break, whatever ends them.
TEST_F(aol_conversion, PreformattedLinesStayLines)
{
    // The shipped policy, so this test covers the real rules and not a written one.
    const std::string policy = resources + "/talverin/aoltag.policy.txt";
    // In the first case, the start of the PRE, each line end and the end of the PRE each give a
    // break. In the second case, the newline right after <pre> adds no second break, and text
    // after </pre> keeps its plain newline.
    const std::pair<const char*, const char*> cases[] = {
        {"<pre>Ann Lee\r\n12 High St\nLeeds\rUK</pre>", "<br>Ann Lee<br>12 High St<br>Leeds<br>UK<br>"},
        {"<pre>\n<b>a</b>\r\n\r\nb</pre>c\nd", "<br><b>a</b><br><br>b<br>c\nd"},
    };
    // Both values of the entity flag must give the same body.
    for (const auto& [page, body] : cases)
        for (const bool entities : {false, true})
            EXPECT_EQ(conversion::convert_for_aol(page, entities, passes_, policy), body) << page;
}

TEST_F(aol_conversion, RowFlagIsAPlainFlagNotADepth)
{
    // Only the preprocessor's own tag and text callbacks are used here.
    conversion::aol_preprocessor filter(nullptr);
    core::markup_tag row;
    row.name = "tr";
    row.element = hevtools::markup::html::element(hevtools::markup::html::el::TR);
    EXPECT_TRUE(filter.on_start_tag(row, 0));
    // A second row start before any end must not deepen anything.
    EXPECT_TRUE(filter.on_start_tag(row, 0));
    // Both the kind and the end mark are set, so the tag reads as an end tag.
    row.kind = core::markup_tag::end_tag;
    row.end = true;
    EXPECT_TRUE(filter.on_end_tag(row, 0));
    // One end tag after two starts already leaves the row, which shows a single flag rather than a
    // count.
    EXPECT_FALSE(filter.in_row());
    std::string text = "a\nb";
    // Outside a row, text is accepted and its newline is left as it is.
    EXPECT_TRUE(filter.on_text(text, false, 0));
    EXPECT_EQ(text, "a\nb");
}

TEST_F(aol_conversion, WithoutAPolicyTheBodyIsTheCopiedTextAfterThePasses)
{
    EXPECT_EQ(conversion::convert_for_aol("<p>x<b>y</b></p>", true, passes_, no_policy), "<p>x<b>y</b></p>");
    // The text pass runs first, then the alignment pass with the entity flag the caller gave.
    EXPECT_EQ(passes_.calls, (std::vector<std::string> {"text", "alignment 1"}));
}

TEST_F(aol_conversion, VariableSetFollowsTheFlag)
{
    // The policy prints the variable nbsp before each simple BR.
    const std::string path = policy("<TAG name=BR><ACTION type=print entity=variable what=#nbsp when=onsimple></TAG>");
    // With entities on, the variable prints as the entity; with entities off, it prints as a plain
    // blank.
    EXPECT_EQ(conversion::convert_for_aol("a<br>", true, passes_, path), "a&nbsp;<br>");
    EXPECT_EQ(conversion::convert_for_aol("a<br>", false, passes_, path), "a <br>");
}

TEST_F(aol_conversion, FailingPagePassOrMissingFileIsAnError)
{
    // Each failure flag is reset before the next is set, so each throw comes from one pass only.
    passes_.fail_text = true;
    EXPECT_THROW(conversion::convert_for_aol("<p>x</p>", true, passes_, no_policy), body_error);
    passes_.fail_text = false;
    passes_.fail_alignment = true;
    EXPECT_THROW(conversion::convert_for_aol("<p>x</p>", true, passes_, no_policy), body_error);
    passes_.fail_alignment = false;
    // The error's message must name the missing file.
    try {
        (void)conversion::convert_file_for_aol(folder_.file("missing.htm"), passes_);
        FAIL() << "a missing body converted";
    } catch (const body_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.htm"), std::string::npos);
    }
    // A folder given as the body file is an error too.
    EXPECT_THROW((void)conversion::convert_file_for_aol(folder_.path(), passes_), body_error);
}

TEST_F(aol_conversion, ShippedPolicyKeepsEveryVisibleCharacterForBothFlags)
{
    const std::string body = read(data + "/aol_message.html");
    // Guards against read returning nothing for a missing sample, which would make the checks
    // below pass for the wrong reason.
    ASSERT_FALSE(body.empty());
    for (bool entities : {false, true}) {
        const std::string out = conversion::convert_for_aol(body, entities, passes_, resources + "/talverin/aoltag.policy.txt");
        EXPECT_NE(out.find("Spring offers"), std::string::npos);
        // Script that writes into the page is removed for both flags.
        EXPECT_EQ(out.find("document.write"), std::string::npos);
        EXPECT_EQ(out.find("<table"), std::string::npos) << "tables are flattened by the policy";
    }
}

// Text-body link rewriting.
std::string text_body(std::string text, const conversion::body_passes& passes)
{
    conversion::rewrite_links_for_text_body(text, passes);
    return text;
}

TEST(text_body_links, AnchorNormalisationFoldsBlanksAndBreaksAndKeepsTheRest)
{
    // The blanks and line break inside the <A tag fold to one blank, and the name and attribute
    // are lowercased. ABBR and AREA are left alone although they begin with A, as are the closing
    // </A> and the CR and LF outside tags.
    std::string text = "<A\r\n   HREF=x>y</A> <ABBR title=1> <AREA href=z> wow! a\rb\nc";
    ASSERT_TRUE(conversion::normalise_anchor_tags(text, conversion::default_text_body_sed_limit()));
    EXPECT_EQ(text, "<a href=x>y</A> <ABBR title=1> <AREA href=z> wow! a\rb\nc");

    // Text that looks like the protection's own tokens comes back as it was.
    std::string tokens = "a_!_b\r\n_!!_ _!!!_\n!<A_\n href=x>!~`\r";
    ASSERT_TRUE(conversion::normalise_anchor_tags(tokens, conversion::default_text_body_sed_limit()));
    EXPECT_EQ(tokens, "a_!_b\r\n_!!_ _!!!_\n!<a href=x>!~`\r");
}

TEST(text_body_links, ProtectionStringOrFailingSedLeavesTheTextUnchanged)
{
    // The protection string already present in the text makes normalisation refuse, since its own
    // marking could no longer be told apart.
    std::string protected_text = std::string("<A  HREF=x>") + std::string(conversion::text_body_protection);
    const std::string before = protected_text;
    EXPECT_FALSE(conversion::normalise_anchor_tags(protected_text, conversion::default_text_body_sed_limit()));
    EXPECT_EQ(protected_text, before);

    std::string long_line = "<A  HREF=x>" + std::string(200, 'y') + "</A>";
    const std::string kept = long_line;
    // A 200-byte line over a limit of 64 makes normalisation fail as a whole.
    EXPECT_FALSE(conversion::normalise_anchor_tags(long_line, 64));
    EXPECT_EQ(long_line, kept);
    conversion::identity_body_passes passes;
    std::string whole = "<b>" + std::string(200, 'y') + "</b>";
    // The full rewrite goes on when normalisation fails and returns the body intact.
    conversion::rewrite_links_for_text_body(whole, passes, 64);
    EXPECT_EQ(whole, "<b>" + std::string(200, 'y') + "</b>") << "the body is not lost";
}

TEST(text_body_links, AnchorNormalisationHoldsEveryLineToTheSedLimit)
{
    // Each tag starts a line of the protected text; "!" takes the protection string's size,
    // CR LF five bytes. A line beyond the limit anywhere leaves every anchor as written.
    const std::string after_anchor = "<A HREF=x>y</A>";
    // With the limit at 43 this line folds and at 42 it does not, so a line exactly at the limit
    // is allowed.
    const std::string marks = after_anchor + "a!\r\nb"; // the "</A>" line is 43 bytes
    const struct {
        std::string text;
        std::size_t limit;
        bool folds;
    } cases[] = {
        {after_anchor + "<b>" + std::string(60, 'z'), 64, true},
        {after_anchor + "<b>" + std::string(61, 'z'), 64, false},
        {marks, 43, true},
        {marks, 42, false},
        {std::string(70, 'z') + after_anchor, 64, false},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(conversion::normalise_anchor_tags(text, c.limit), c.folds) << c.text;
        // A fold rewrites only the first seven bytes, "<A HREF", to "<a href"; the rest is
        // compared as written.
        EXPECT_EQ(text, c.folds ? "<a href" + c.text.substr(7) : c.text) << c.text;
    }
}

TEST(text_body_links, PartCases)
{
    conversion::identity_body_passes passes;
    // A pullsize placeholder in parentheses goes away with its parentheses.
    EXPECT_EQ(text_body("x([pullsize name=a.zip])y", passes), "xy");
    // Only the uppercase <P> gains an empty paragraph holding a no-break space; the lowercase form
    // is left as it is.
    EXPECT_EQ(text_body("<P>a", passes), "<P><P>&nbsp;</P>a");
    EXPECT_EQ(text_body("<p>a", passes), "<p>a");
}

TEST(text_body_links, AnchorsShowWhereTheyLead)
{
    scripted_passes passes;
    // pullfile4 matches kind 2, number 4 and shows "held.zip" instead of the placeholder's name;
    // pullfile9 has no entry and falls back to the placeholder map.
    passes.by_number[{2, 4}] = "held.zip";
    passes.by_placeholder["b.zip"] = "named.zip";
    // Each link becomes its text followed by where it leads. Pull links and mail-tos lose the
    // anchor and join the two with a no-break space. Web links keep the anchor and add the address
    // after the text. Empty or unended anchors stay as written.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // pull links: the held object's name, else the one the placeholder names
        {"<a quorbis_id=pullfile4 href=\"[pull name=a.zip]\">Get</a>", "Get&nbsp;[pull name=held.zip]"},
        {"<a quorbis_id=pullfile9 href=\"[pull name=b.zip]\">Get</a>", "Get&nbsp;[pull name=named.zip]"},
        {"<a href=\"[pull name=c&lt;d.zip]\">Get</a>", "Get&nbsp;[pull name=c&lt;d.zip]"},
        // mail-tos: text and address, the address once when it is the text
        {"<A href=\"mailto:me@x.org\">Write</A>", "Write&nbsp;me@x.org"},
        {"<a href=mailto:me@x.org>me@x.org</a>", "me@x.org"},
        // a subject as it was typed, whatever escapes the link's address writes
        {"<a href=\"mailto:me@x.org?subject=Hello%20%26%20bye\">Write</a>", "Write&nbsp;me@x.org?subject=Hello &amp; bye"},
        {"<a href=\"mailto:me@x.org?subject=a%3Db%2Bc%2525&amp;cc=y@x.org\">W</a>",
            "W&nbsp;me@x.org?subject=a=b+c%25&amp;cc=y@x.org"},
        // other links: the address as text, or beside the text
        {"<a href=\"http://h/p\">Site</a>", "<a href=\"http://h/p\">Site http://h/p</a>"},
        {"<a href=\"http://h/p\"><img src=x.gif></a>", "<a href=\"http://h/p\">http://h/p </a>"},
        {"<a text_body_alt=alt href=\"http://h/p\">Site</a>", "<a text_body_alt=alt href=\"http://h/p\">Site http://h/p</a>"},
        {"<a text_body_alt=alt href=\"http://h/p\">http://h/p</a>", "<a text_body_alt=alt href=\"http://h/p\">http://h/p</a>"},
        {"<a quorbis_id=sendfriend1 href=\"http://h/f\">Tell</a>", "<a quorbis_id=sendfriend1 href=\"http://h/f\">Tell http://h/f</a>"},
        {"<a href=\"http://h/@@REDIRECTORER_NAME@@\">R</a>", "<a href=\"http://h/@@REDIRECTORER_NAME@@\">R http://h/@@REDIRECTORER_NAME@@</a>"},
        {"<a href=\"\">empty</a>", "<a href=\"\">empty</a>"},
        {"<a href=\"http://h/p\">no end", "<a href=\"http://h/p\">no end"},
        // values enter as text, never as markup
        {"<a href='x\"><script>'> </a>", "<a href='x\"><script>'>x\"&gt;&lt;script&gt; </a>"},
        {"<a href='x\"><script>'>t</a>", "<a href='x\"><script>'>t x\"&gt;&lt;script&gt;</a>"},
    };
    // The cases share one passes object, and no case changes its maps.
    for (const auto& c : cases)
        EXPECT_EQ(text_body(c.in, passes), c.out) << c.in;
}

// A picture carrying quorbis_id stands for its text_body_alt value followed by a no-break space;
// with an empty or missing value it vanishes. A picture without quorbis_id stays. Between the
// object markers, a picture with a value replaces the markers only when nothing else is inside;
// with other content the block stays as it is, though a picture with no value is still dropped.
TEST(text_body_links, PicturesStandForTheirTextBodyAlternative)
{
    conversion::identity_body_passes passes;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<IMG quorbis_id=picture1 src=x.gif text_body_alt=\"Logo\">b", "aLogo&nbsp;b"},
        {"a<img quorbis_id=picture1 src=x.gif text_body_alt=\"\">b", "ab"},
        {"<!--Quorbis-object-start--><img quorbis_id=picture2>kept<!--Quorbis-object-end-->",
            "<!--Quorbis-object-start-->kept<!--Quorbis-object-end-->"},
        {"a<img quorbis_id=picture1 src=x.gif>b", "ab"},
        {"a<img src=x.gif>b", "a<img src=x.gif>b"},
        {"<img quorbis_id=picture1 text_body_alt=\"&lt;b&gt;\">", "&lt;b&gt;&nbsp;"},
        {"<!--Quorbis-object-start--><img quorbis_id=picture2 text_body_alt=L><!--Quorbis-object-end-->x", "L&nbsp;x"},
        {"<!--Quorbis-object-start--><img quorbis_id=picture2 text_body_alt=L>seen<!--Quorbis-object-end-->",
            "<!--Quorbis-object-start--><img quorbis_id=picture2 text_body_alt=L>seen<!--Quorbis-object-end-->"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_body(c.in, passes), c.out) << c.in;
}

TEST(text_body_links, FileMissingGivesEmptyTextAndAFolderIsAnError)
{
    platform::testing::temporary_folder folder;
    conversion::identity_body_passes passes;
    // Unlike the AOL conversion, a missing file here gives an empty body and not an error.
    EXPECT_EQ(conversion::rewrite_file_for_text_body(folder.file("none.htm"), passes), "");
    EXPECT_THROW((void)conversion::rewrite_file_for_text_body(folder.path(), passes), body_error);
    write(folder.file("a.htm"), "<P>x");
    // The rewritten file gets the same empty-paragraph insertion as text passed in directly.
    EXPECT_EQ(conversion::rewrite_file_for_text_body(folder.file("a.htm"), passes), "<P><P>&nbsp;</P>x");
}

// Page head and view pages.
TEST(page_head, HeadGetsExactlyOneNewDeclarationOfEach)
{
    std::string none = "<html><body>x</body></html>";
    // A page without a head is returned unchanged.
    conversion::adjust_head(none, "G 1", "P");
    EXPECT_EQ(none, "<html><body>x</body></html>");

    std::string page = "<HTML><HEAD><title>t</title><meta name=\"generator\" content=\"Other 1\">"
                       "<META NAME=PROGID CONTENT=x><meta name=keywords content=k></HEAD><body></body></HTML>";
    // The generator and PROGID metas are removed, other metas such as keywords stay, and the new
    // declarations go right before </HEAD>.
    conversion::adjust_head(page, "G 1", "P");
    const std::string expected_declarations = conversion::head_declarations("G 1", "P");
    EXPECT_NE(page.find(expected_declarations + "</HEAD>"), std::string::npos) << page;
    EXPECT_EQ(page.find("Other 1"), std::string::npos);
    EXPECT_EQ(page.find("CONTENT=x"), std::string::npos);
    EXPECT_NE(page.find("keywords"), std::string::npos);
    std::string twice = page;
    // A second adjustment changes nothing, so repeated saves do not pile up declarations.
    conversion::adjust_head(twice, "G 1", "P");
    EXPECT_EQ(twice, page);

    std::string header = "<header>x</header><head >y</head>";
    // <header> is not taken for a head; only the real head is adjusted, and the page's beginning
    // stays as it was.
    conversion::adjust_head(header, "G", "P");
    EXPECT_EQ(header.rfind("<header>x</header>", 0), 0u);
}

TEST(page_head, AdjustedInPiecesTheHeadIsAsAdjustedWhole)
{
    // The pages include cases where the head is unfinished, ended before it starts, or cut off
    // inside its tag.
    const std::string pages[] = {
        "<HTML><HEAD><title>t</title><meta name=generator content=\"Other 1\"></HEAD><body>x</body></HTML>",
        "<html><body>no head</body></html>",
        "<header>x</header><head >y</head><p>z</p>",
        // A head that never ends, and "</head>" before any head.
        "<html><head><title>t</title><body>x</body></html>",
        "</head><html><head\t><title>t</title></HEAD\n></html>",
        "<head",
        "",
    };
    for (const auto& page : pages) {
        std::string whole = page;
        // The default generator and program arguments, which the writer below must use as well.
        conversion::adjust_head(whole);
        // Piece sizes of 1, 2, 5, 6 and 7 split tags such as "<head" and "</head>" at every
        // offset; 64 takes most pages in one go.
        for (const std::size_t piece : {1, 2, 5, 6, 7, 64}) {
            std::string written;
            conversion::head_adjusting_writer writer([&written](std::string_view made) { written += made; });
            for (std::size_t at = 0; at < page.size(); at += piece)
                writer.add(std::string_view(page).substr(at, piece));
            writer.finish();
            EXPECT_EQ(written, whole) << page << " in pieces of " << piece;
        }
    }
}

TEST(page_head, AHeadAdjustedInPiecesGoesOnOnceItsEndIsIn)
{
    std::string written;
    conversion::head_adjusting_writer writer([&written](std::string_view made) { written += made; });
    writer.add("<html><head><title>t</title></he");
    // Nothing is written while the head's end may still be arriving.
    EXPECT_EQ(written, "");
    writer.add("ad><body>");
    // Once "</head>" is complete, everything held back is written with the declarations inserted.
    EXPECT_NE(written.find("</head><body>"), std::string::npos) << written;
    writer.add("x");
    // After the head, each piece is passed on as soon as it is added.
    EXPECT_TRUE(written.ends_with("<body>x")) << written;
}

TEST(page_head, TextPageMarkupEscapesAndBreaksLines)
{
    // Only < and & are escaped; CR LF becomes a single <br>.
    EXPECT_EQ(conversion::text_page_markup("x<y & z\r\nb"), "x&lt;y &amp; z<br>b");
}

TEST(page_head, TextBodyPageIsATemporaryFileRemovedOnRelease)
{
    platform::testing::temporary_folder folder;
    conversion::identity_body_passes passes;
    // The path is kept outside the block so that the file's removal can be checked after the page
    // is released.
    std::string path;
    {
        core::file_path page = conversion::write_text_body_page("<P>x", passes);
        path = page.path();
        EXPECT_EQ(read(path), "<P><P>&nbsp;</P>x");
        EXPECT_EQ(page.extension(), "htm");
    }
    EXPECT_FALSE(core::file_path(path).exists());
}

class page_source : public conversion::view_page_source {
public:
    int edit_mode() const override { return mode; }
    bool has_document_manager() const override { return manager; }
    std::string document_path() const override { return path; }
    int document_kind() const override { return kind; }
    int template_index_by_extension(std::string_view extension) const override
    {
        if (extension == "htm")
            return 0;
        if (extension == "quorbis_lite")
            return 1;
        if (extension == "quorbis_txt")
            return 2;
        return -1;
    }
    bool doc_file_exists(int k) const override { return stored.count(k) != 0; }
    std::string doc_file_path(int k) const override
    {
        auto found = stored.find(k);
        return found == stored.end() ? std::string() : found->second;
    }
    // The view page uses the stored file's name with this extension: stored.htm is expected as
    // stored.work.
    std::string working_extension() const override { return "work"; }
    conversion::body_passes& passes() override { return passes_; }

    int mode = 0;
    bool manager = true;
    std::string path;
    int kind = 0;
    std::map<int, std::string> stored;
    conversion::identity_body_passes passes_;
};

TEST(page_head, ViewPageByEditModeKindAndStoredFile)
{
    platform::testing::temporary_folder folder;
    using kind = conversion::view_page::kind_type;
    page_source source;
    // In edit mode 2 the document's own path is the page.
    source.mode = 2;
    source.path = folder.file("c.htm");
    EXPECT_EQ(conversion::view_page_for(source).file.path(), folder.file("c.htm"));

    source.mode = 0;
    // Without a document manager, mode 0 shows nothing.
    source.manager = false;
    EXPECT_EQ(conversion::view_page_for(source).kind, kind::nothing);
    source.manager = true;

    // For each template index, a stored file gives a file page at the working name, which is not
    // removed on release because it is not temporary.
    for (int k : {0, 1, 2}) {
        const char* extension[] = {"htm", "quorbis_lite", "quorbis_txt"};
        source.path = folder.file(std::string("m.") + extension[k]);
        source.stored = {{k, folder.file("stored.htm")}};
        const auto stored = conversion::view_page_for(source);
        EXPECT_EQ(stored.kind, kind::file) << k;
        EXPECT_EQ(stored.file.path(), folder.file("stored.work")) << k;
        EXPECT_FALSE(stored.file.remove_on_release());
    }

    source.stored.clear();
    source.path = folder.file("m.htm");
    // The htm template with no stored file falls back to the default page.
    EXPECT_EQ(conversion::view_page_for(source).kind, kind::default_page) << "kind 0 without a stored file";

    // For the text template, the working file's text is escaped into a temporary page that is
    // removed on release.
    write(folder.file("m.work"), "x<y & z\r\nb");
    source.path = folder.file("m.quorbis_txt");
    auto text = conversion::view_page_for(source);
    ASSERT_EQ(text.kind, kind::file);
    EXPECT_TRUE(text.file.remove_on_release());
    EXPECT_EQ(read(text.file.path()), "x&lt;y &amp; z<br>b");

    source.path = folder.file("m.quorbis_lite");
    // The lite template's working body is converted into a page that keeps its text.
    write(folder.file("m.work"), "<p>a</p>");
    auto lite = conversion::view_page_for(source);
    ASSERT_EQ(lite.kind, kind::file);
    EXPECT_NE(read(lite.file.path()).find("a"), std::string::npos);

    write(folder.file("m.work"), "");
    // An empty working body gives the default page, not an empty file.
    EXPECT_EQ(conversion::view_page_for(source).kind, kind::default_page) << "an empty body shows the default page";
    std::remove(folder.file("m.work").c_str());
    // Once the working file is gone, the lite template throws instead of showing a default.
    EXPECT_THROW(conversion::view_page_for(source), body_error);
}

}
