/*
 * Tests BodyScanner::ScanBodyObjects. The scanner rewrites a message body according to scan flags
 * and, when recording, reports the objects it finds to a dictionary and collects them into target
 * maps. A fixture connects one scanner to a recording dictionary, name counters and those target
 * maps, and the tests check the written text, the dictionary calls in order, the targets and the
 * counters. Two further tests require that rescanning the scanner's output changes nothing, and
 * that scanning in pieces of any size writes the same text as one whole scan.
 */
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "platform/testing/test_services.h"
#include "recording_dictionary.h"
#include "shell/documents/body_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const core::CDTDStrict& standard_dtd()
{
    // The standard DTD is loaded once from the test share folder and shared by every fixture. A
    // failed load is reported as a test failure, but the loaded object is returned all the same.
    static const core::CDTDStrict dtd = [] {
        core::CDTDStrict loaded;
        EXPECT_TRUE(core::LoadStandardDTD(loaded, core::standard_dtd_folder(platform::testing::share_folder())));
        return loaded;
    }();
    return dtd;
}

// A DTD with nothing loaded, used in the row that expects no element or reference to be dropped.
const core::CDTDStrict no_declarations;

// A scanner over a recording dictionary, its targets and counters.
struct scan_fixture {
    // Members are initialised in declaration order, so the dictionary and counters the scanner is
    // given already exist when `scanner` is constructed.
    explicit scan_fixture(const core::CDTDStrict& dtd = standard_dtd(), std::string redirector = {},
        std::string pull_folder = {})
        : scanner({dtd, dictionary, std::move(redirector), std::move(pull_folder), &counters})
    {
    }
    std::string scan(std::string_view body, unsigned flags)
    {
        // Every scan passes offset 0 and the fixture's own target maps.
        return scanner.ScanBodyObjects(0, body, targets, flags, false);
    }

    shell::testing::recording_dictionary dictionary;
    core::object_name_counters counters;
    shell::object_maps targets;
    shell::BodyScanner scanner;
};

using namespace shell;

}

TEST(BodyScanner, NormalisesByItsFlags)
{
    // Each row gives a case name, the scan flags, whether the standard declarations are loaded,
    // the input body and the exact expected output.
    struct row {
        const char* name;
        // In the empty-cells row with flags 0, a cell with no attributes and no content gets
        // "&nbsp;", while a cell with an attribute or a space stays as written.
        unsigned flags;
        bool declarations;
        // A reference broken by a dropped tag is rejoined before it is judged: "&bo<FOO>gus;"
        // becomes one space, while "&am<FOO>p;" becomes "&amp;".
        const char* body;
        // In the first row, "&bogus;" becomes one space, the unknown FOO tags vanish but keep
        // their text, and a local movie path becomes a "[pull name=...]" placeholder with the
        // attribute quoted. A value already in placeholder form is left exactly as written.
        const char* result;
    } rows[] = {
        {"declarations drop unknown elements and references", scan_normalise, true,
            "<P class=x>a &bogus; b &amp; c<FOO>d</FOO><marquee>m</marquee><embed src=\"/m/movie.swf\">"
            "<PARAM name=movie value=\"C:\\m\\intro.swf\"><PARAM name=Movie value=\"[pull name=kept.swf]\"></P>",
            "<P class=x>a   b &amp; cd<marquee>m</marquee><embed src=\"[pull name=movie.swf]\">"
            "<PARAM name=\"movie\" value=\"[pull name=intro.swf]\"><PARAM name=Movie value=\"[pull name=kept.swf]\"></P>"},
        // A movie hosted outside keeps its address: no file of it travels.
        {"a movie's Internet address stays", scan_normalise, true,
            "<EMBED src=\"http://h/m/movie.swf\"><PARAM name=movie value=\"https://h/intro.swf\">",
            "<EMBED src=\"http://h/m/movie.swf\"><PARAM name=movie value=\"https://h/intro.swf\">"},
        {"a reference split by a dropped element is judged whole", scan_normalise, true,
            "a &bo<FOO>gus; &am<FOO>p; &#3<FOO>8; &<FOO>x &amp<FOO>",
            "a   &amp; &#38; &x &amp"},
        {"without declarations nothing is dropped", scan_normalise, false, "<FOO>a &bogus; b</FOO>",
            "<FOO>a &bogus; b</FOO>"},
        {"handlers go, but not from a script", scan_drop_handlers, true,
            "<BODY onload=\"x()\"><A href=\"a.htm\" onclick=\"y()\">t</A><SCRIPT onload=z>if (a<b) f();</script >after",
            "<BODY><A href=\"a.htm\">t</A><SCRIPT onload=z>if (a<b) f();</script >after"},
        {"XMP sections pass unchanged", scan_keep_xmp | scan_normalise | scan_drop_handlers, true,
            "<XMP><foo onclick=x>&bogus;</XMP><I onclick=x>&bogus;</I>",
            "<XMP><foo onclick=x>&bogus;</XMP><I> </I>"},
        {"stored sources restored, bookmark text and editing style dropped", 0, true,
            "<IMG src=\"x.gif\" quorbis_src_href=\"http://h/x.gif\"><A name=top>mark</A>text"
            "<STYLE title=quorbis_edit_STYLE>p{}</STYLE><BGSOUND src=a.wav quorbis_src_bgsound=\"http://h/a.wav\">"
            "<bgsound src=b.wav><a href=\"#top\" class=c>up</a>",
            "<IMG src=\"http://h/x.gif\"><A name=top></A>text<BGSOUND src=\"http://h/a.wav\">"
            "<bgsound src=b.wav><a href=\"#top\">up</a>"},
        {"an anchor without name or link keeps its words", 0, true,
            "<A name=X style=\"b\">&nbsp;</A><A quorbis_id=\"hyperlink1\" text_body_alt>Macro words</A><A id=t>here</A>",
            "<A name=X style=\"b\"></A><A quorbis_id=\"hyperlink1\" text_body_alt>Macro words</A><A id=t>here</A>"},
        {"0x80 keeps them", scan_keep_sources, true,
            "<IMG src=\"x.gif\" quorbis_src_href=\"http://h/x.gif\"><A name=top>mark</A>"
            "<STYLE title=Quorbis_EDIT_style>p{}</STYLE>",
            "<IMG src=\"x.gif\" quorbis_src_href=\"http://h/x.gif\"><A name=top>mark</A>"
            "<STYLE title=Quorbis_EDIT_style>p{}</STYLE>"},
        {"empty cells", 0, true, "<TR><TD></TD><TD class=c></TD><th></TH><TD> </TD></TR>",
            "<TR><TD>&nbsp;</TD><TD class=c></TD><th>&nbsp;</TH><TD> </TD></TR>"},
        {"style contents are copied, closed the one way", 0, true,
            "<STYLE>a<b onclick=x>{}</STYLE >x<style>p{}</style>y<STYLE type=text/css>q{}",
            "<STYLE>a<b onclick=x>{}</STYLE>x<style>p{}</STYLE>y<STYLE type=text/css>q{}</STYLE>"},
        {"submit buttons lose their style", 0, true, "<INPUT type=submit style=\"color:red\" value=Go>",
            "<INPUT type=\"submit\" value=\"Go\">"},
    };
    // Each row gets a fresh fixture, so no dictionary state or counter carries over between rows.
    for (const auto& r : rows) {
        scan_fixture f(r.declarations ? standard_dtd() : no_declarations);
        EXPECT_EQ(f.scan(r.body, r.flags), r.result) << r.name;
        // None of these rows sets scan_record, and every row expects the target maps to stay
        // empty.
        EXPECT_TRUE(f.targets.empty()) << r.name;
    }
}

TEST(BodyScanner, PicturesAreLookedUpByIdOrSourceThenAdded)
{
    scan_fixture f;
    // Pictures 3 and 4 are known before the scan, which runs with scan_known_first.
    f.dictionary.known.pictures[3] = construct_picture_record_from_source("/w/a.gif", "A", 0);
    f.dictionary.known.pictures[4] = construct_picture_record_from_source("/w/b.gif", "B", 0);
    f.scan("<IMG src=\"\" quorbis_id=picture3><IMG src=\"/w/b.gif\" quorbis_id=picture9>"
           "<IMG src=\"/w/new.gif\" quorbis_id=PICTURE10><TD background=\"/w/bg.gif\" quorbis_id=hyperlink11>"
           "<A href=x quorbis_id=mailto12>no picture</A><IMG src=\"/w/none.gif\">",
        scan_record | scan_known_first);
    // Picture3 is copied from the known set by its number. Picture9, PICTURE10 (matched whatever
    // its case) and the background are looked up by source, and only sources with no known match
    // are added under their own numbers. The mail-to link and the IMG without an id make no call.
    EXPECT_EQ(f.dictionary.calls, (std::vector<std::string> {
        "CopyPictureFromKnown 3",
        "CopyPictureBySourceFromKnown /w/b.gif",
        "CopyPictureBySourceFromKnown /w/new.gif",
        "AddPicture 10 /w/new.gif also",
        "CopyPictureBySourceFromKnown /w/bg.gif", // a background by the picture it names too
        "AddPicture 11 /w/bg.gif also",
    }));
    EXPECT_EQ(f.targets.pictures.size(), 4u);
    EXPECT_TRUE(f.targets.pictures.contains(3));
    EXPECT_TRUE(f.targets.pictures.contains(4));
    EXPECT_TRUE(f.dictionary.known.pictures.contains(10));
    // Every number found lifts its counter; a mail-to's lifts the pictures'.
    EXPECT_EQ(f.counters.value(core::picture), 12);
}

TEST(BodyScanner, FlashAndLinksReachTheirOperations)
{
    scan_fixture f;
    // The known pull file 5 and click-to 6 supply the sources that replace their links' hrefs.
    f.dictionary.known.pullfiles[5].file.source = "/w/report.pdf";
    f.dictionary.known.clicktos[6].file.source = "/w/clickto6.htm";
    const auto result = f.scan(
        "<OBJECT classid=\"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000\" quorbis_id=flashfile2>"
        "<PARAM name=movie value=m.swf></object><A href=m.swf quorbis_id=flashfile3>f</A>"
        "<A href=old.pdf quorbis_id=pullfile5>r</A><AREA href=old.pdf quorbis_id=pullfile5>"
        "<A href=x quorbis_id=clickto6><IMG src=go.gif quorbis_id=clickto6></A><BGSOUND src=s.wav quorbis_id=pullfile8>",
        scan_normalise | scan_record);
    // Only the A tags of the known pull file and click-to are rewritten to the known source, with
    // all their attributes quoted. The AREA, the IMG inside the click-to link and the BGSOUND keep
    // their text even though each is reported. The movie PARAM gets a placeholder because
    // scan_normalise is set.
    EXPECT_EQ(result,
        "<OBJECT classid=\"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000\" quorbis_id=flashfile2>"
        "<PARAM name=\"movie\" value=\"[pull name=m.swf]\"></object><A href=m.swf quorbis_id=flashfile3>f</A>"
        "<A href=\"/w/report.pdf\" quorbis_id=\"pullfile5\">r</A><AREA href=old.pdf quorbis_id=pullfile5>"
        "<A href=\"/w/clickto6.htm\" quorbis_id=\"clickto6\"><IMG src=go.gif quorbis_id=clickto6></A>"
        "<BGSOUND src=s.wav quorbis_id=pullfile8>");
    // The flash object is reported with its whole text through the closing object tag, while a
    // flash link is reported by number alone. Each pull-file or click-to element is reported
    // together with its tag name.
    EXPECT_EQ(f.dictionary.calls, (std::vector<std::string> {
        "AddFlashFromObject 2 <OBJECT classid=\"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000\" quorbis_id=flashfile2>"
        "<PARAM name=movie value=m.swf></object>",
        "AddFlashFromLink 3",
        "AddPullFile 5 A",
        "AddPullFile 5 AREA",
        "AddClickTo 6 A",
        "AddClickTo 6 IMG",
        "AddPullFile 8 BGSOUND",
    }));

    scan_fixture known_first;
    // With a known pull file 5 and scan_known_first, both elements copy from the known set, and
    // the AREA's call is logged as a link.
    known_first.dictionary.known.pullfiles[5] = {};
    known_first.scan("<AREA href=old.pdf quorbis_id=pullfile5><IMG src=i.gif quorbis_id=pullfile5>",
        scan_record | scan_known_first);
    EXPECT_EQ(known_first.dictionary.calls,
        (std::vector<std::string> {"CopyPullFileFromKnown link 5", "CopyPullFileFromKnown 5"}));
}

TEST(BodyScanner, RedirectorLinksAndClicktoBlocks)
{
    // `with` is given a redirector path; `without` has none.
    scan_fixture with(standard_dtd(), "/opt/r/redirect.cgi"), without;
    const char* body = "<A href=\"http://h/@@REDIRECTORER_NAME@@?x=1\">go</A>";
    // The placeholder in the link becomes the redirector's file name, so "/opt/r/redirect.cgi"
    // gives "redirect.cgi". Without a redirector, the link stays as written.
    EXPECT_EQ(with.scan(body, scan_redirector), "<A href=\"http://h/redirect.cgi?x=1\">go</A>");
    EXPECT_EQ(without.scan(body, scan_redirector), "<A href=\"http://h/@@REDIRECTORER_NAME@@?x=1\">go</A>");

    // Each comment holds a saved click-to block and is followed by the block as displayed, in a
    // div whose id matches.
    const std::string blocks = "<!--quorbis_c2t_form{<FORM>f</FORM>}--><DIV id=div_c2t_form><I>view</I></DIV>"
                               "<!--quorbis_c2t_button <B>b</B>--><div id=div_c2t_button>button</div>";
    scan_fixture f;
    // With scan_record, the form's div is replaced by the saved text between the braces. The
    // button's comment has no braces, and its div is left as it was.
    EXPECT_EQ(f.scan(blocks, scan_record), "<!--quorbis_c2t_form{<FORM>f</FORM>}--><FORM>f</FORM>"
                                           "<!--quorbis_c2t_button <B>b</B>--><div id=div_c2t_button>button</div>");
    // Every block goes back, written either way.
    EXPECT_EQ(f.scan("<!--quorbis_c2t_form{<B>f</B>}--><div id=div_c2t_form>a</div><DIV id=div_c2t_form>b</DIV>", scan_record),
        "<!--quorbis_c2t_form{<B>f</B>}--><B>f</B><B>f</B>");
    // A plain normalising scan and one that keeps sources leave the blocks.
    EXPECT_EQ(f.scan(blocks, scan_normalise).find("<I>view</I>") != std::string::npos, true);
    EXPECT_EQ(f.scan(blocks, scan_keep_sources | scan_record).find("<I>view</I>") != std::string::npos, true);
}

TEST(BodyScanner, ClicktoPagesAddTheirObjectsAndUnreadablePagesAreSkipped)
{
    platform::testing::temporary_folder root;
    // The pull folder sits under the temporary root.
    const auto pull_folder = root.file("Pull_Files");
    platform::testing::write_file(root.file("page7.htm"), "<IMG src=\"/w/c.gif\" quorbis_id=picture20>");
    // The page8 file exists only in the pull folder, while click-to 8's record points at
    // "/gone/page8.htm".
    platform::testing::write_file(pull_folder + "/page8.htm", "<A href=r.pdf quorbis_id=pullfile21>r</A>");
    // A FIFO gives a page path that cannot be read as an ordinary file.
    ASSERT_EQ(::mkfifo(root.file("fifo.htm").c_str(), 0600), 0);

    scan_fixture f(standard_dtd(), {}, pull_folder);
    // Click-tos 7 and 9 name local files, 8 names a missing path whose file name exists in the
    // pull folder, and 10 names a missing path with no copy anywhere.
    f.dictionary.known.clicktos[7].file = construct_object_record_from_source(root.file("page7.htm"), 0);
    f.dictionary.known.clicktos[8].file = construct_object_record_from_source("/gone/page8.htm", 0);
    f.dictionary.known.clicktos[9].file = construct_object_record_from_source(root.file("fifo.htm"), 0);
    f.dictionary.known.clicktos[10].file = construct_object_record_from_source("/gone/none.htm", 0);
    f.scan("<A href=a quorbis_id=clickto7>a</A><A href=b quorbis_id=clickto8>b</A>"
           "<A href=c quorbis_id=clickto9>c</A><A href=d quorbis_id=clickto10>d</A>",
        scan_record | scan_known_first);
    // All four click-tos reach the targets, including those whose page could not be read, and the
    // scan still returns.
    EXPECT_EQ(f.targets.clicktos.size(), 4u);
    // The picture on page 7 is recorded, and page 8 is reached through the pull folder by its file
    // name, so its pull file 21 is recorded too.
    EXPECT_TRUE(f.targets.pictures.contains(20));
    EXPECT_TRUE(f.targets.pullfiles.contains(21));
}

TEST(BodyScanner, ARescanChangesNothing)
{
    // These flags combine normalising, recording, known-first lookup and handler dropping, so the
    // first pass rewrites as much as it can.
    const unsigned flags = scan_normalise | scan_record | scan_known_first | scan_drop_handlers;
    // The first body combines most of the rewrites; the others are truncated tags, unclosed quotes
    // and placeholders that a second pass could otherwise alter.
    const char* bodies[] = {
        ("<P class=x onclick=y>a &bogus; b<FOO>c</FOO><TD></TD><STYLE>s</style ><A name=n>m</A>"
         "<IMG src=a.gif quorbis_id=picture1><EMBED src=\"m%41.swf\"><SCRIPT>x<y</SCRIPT>"),
        "<!--quorbis_c2t_form{<DIV id=div_c2t_form>}--><DIV id=div_c2t_form>x</DIV>",
        "<STYLE>open",
        "<p>x<style type=\"text/",
        // A quoted value never closed: the start tag runs to the end, end tag and all.
        "<style a=\"q></style>",
        "x<style type=\"text/ type=\"t=\"q>",
        // A stray quote: the attribute it opens runs on to the next quote.
        "<img src=\"left.png\" width=\"24\" \">NAME</a>;<div class=\"r\" lang=\"en\">N</div>",
        "<IMG quorbis_src_href=y src=x onclick=z \">w<div class=\"q\">v</div>",
        // A stored source given twice: both go.
        "<IMG quorbis_src_href=y quorbis_src_href=z\">w",
        // A dropped tag between a reference's name and its ";".
        "=&P<>;",
        // A movie named by a placeholder whose name holds a "?".
        "<EMBED src=\"?[pull name=",
    };
    for (const char* body : bodies) {
        scan_fixture f;
        const auto once = f.scan(body, flags);
        // The second scan reuses the same fixture, so objects recorded by the first scan are
        // already known. Its output must still match the first exactly.
        EXPECT_EQ(f.scan(once, flags), once) << body;
    }
}

TEST(BodyScanner, AScanInPiecesWritesWhatAWholeScanWritesAndReadsOnlyForward)
{
    // References split by dropped tags across any piece boundary, an empty cell, a style block
    // and a script the walk reads ahead over, and a click-to block whose restored copy is walked.
    std::string long_body;
    // Forty repetitions let sizes 1 and 7 cut the body at many places and 100 at fewer, while 1 <<
    // 20 takes each body in a single piece.
    for (int i = 0; i < 40; ++i)
        long_body += "<TD></TD>a &bo<FOO>gus; &am<FOO>p; <STYLE>p{}</STYLE>&#3<FOO>8; <SCRIPT>x<y</SCRIPT>&<FOO>x ";
    // The variants add a trailing split reference, a click-to block ahead of the long body, and an
    // empty body.
    const std::string bodies[] = {long_body, long_body + "&amp<FOO>",
        "<!--quorbis_c2t_form{<P>kept</P>}--><DIV id=div_c2t_form>x</DIV>" + long_body, ""};
    const unsigned flags = scan_normalise | scan_record | scan_known_first | scan_drop_handlers;
    for (const auto& body : bodies) {
        // The whole scan uses its own fresh fixture, just as each pieced run does, so both start
        // from the same empty state.
        const auto whole = scan_fixture().scan(body, flags);
        for (const std::size_t piece_size : {1, 7, 100, 1 << 20}) {
            scan_fixture f;
            EXPECT_EQ(shell::testing::scan_in_pieces(f.scanner, body, f.targets, flags, piece_size), whole)
                << piece_size << ": " << body;
        }
    }
}
