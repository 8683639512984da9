/*
 * Tests the image-map file format in both directions. write_map_file turns area_record lists into
 * CRLF-terminated map text, and read_map_file parses map text back into records. read_map_bytes
 * takes raw bytes in several encodings and also reports whether they could be a map at all. Most
 * tests write records and read them back, so one comparison pins the writer and the reader
 * together. Reading is also checked against loosely written hand-made maps and against a fixture
 * file whose path comes from MAP_FIXTURE.
 */
#include "imagemap/map_file.h"

#include "core/testing/encoded_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace imagemap;
using core::testing::encoded_text;

TEST(MapFile, WritesTheFormatLineByLineWithCrLf)
{
    // The records cover a full link, an area with no link, an entirely empty record, alt text
    // needing escapes, and a no_link record that still has an href.
    const std::vector<area_record> records {
        {"rect", "1,2,3,4", "Our shop", "http://example.com/Shop", hyperlink},
        {"circ", "10,10,5", "", "", no_link},
        {"", "", "", "", no_link},
        {"poly", "0,0,9,0,0,9", "Price \"list\" <new> & old", "C:\\Files\\Price List.PDF", pull_file},
        {"rect", "5,5,6,6", "Imported", "Pages/Next.htm", no_link},
    };
    // Attributes come in the order shape, coords, href, alt, qbo. The empty record is dropped, and
    // a link-less area with no href gets nohref. A no_link area with an href keeps it but writes
    // no qbo. Alt is written only when not empty, with quote, <, > and & turned into references.
    // This href has nothing to escape, so its backslashes and spaces pass unchanged.
    EXPECT_EQ(write_map_file(records),
        "<map name=\"imagemap\">\r\n"
        "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"http://example.com/Shop\" alt=\"Our shop\" qbo=\"hyperlink\">\r\n"
        "<area shape=\"circ\" coords=\"10,10,5\" nohref>\r\n"
        "<area shape=\"poly\" coords=\"0,0,9,0,0,9\" href=\"C:\\Files\\Price List.PDF\" "
        "alt=\"Price &quot;list&quot; &lt;new&gt; &amp; old\" qbo=\"pullfile\">\r\n"
        "<area shape=\"rect\" coords=\"5,5,6,6\" href=\"Pages/Next.htm\" alt=\"Imported\">\r\n"
        "</map>\r\n");
}

TEST(MapFile, ReadsBackWhatItWroteWithCaseQuotesAndAddressesKept)
{
    // Each link kind appears once, with mixed case, query strings holding & and %, quotes in alt
    // and a space in a path, so an equal round trip shows none of these is normalised or lost.
    const std::vector<area_record> records {
        {"rect", "1,2,3,4", "Our Shop", "HTTP://Example.com/Shop?A=1&B=2", hyperlink},
        {"circ", "10,10,5", "Call \"Us\"", "mailto:Sales@Example.com?subject=Hi%20There", mail_to},
        {"poly", "0,0,9,0,0,9", "Price List", "/Files/Price List.PDF", pull_file},
        {"rect", "7,7,8,8", "Page", "http://x.example/Redirect", click_to},
        {"circ", "1,1,1", "", "", no_link},
        {"rect", "5,5,6,6", "Imported", "Pages/Next.htm", no_link},
    };
    EXPECT_EQ(read_map_file(write_map_file(records)), records);
    // A detached area comes back without a link; a deleted one does not come back.
    auto changed = records;
    // Restoring only shape and coords after clear() leaves an area with no text or link, which the
    // writer emits as nohref and the reader returns as no_link.
    changed[0].clear();
    changed[0].shape = "rect";
    changed[0].coords = "1,2,3,4";
    // Fully cleared, record 1 has no shape and is not written, so the result is one shorter and
    // record 2 moves to index 1.
    changed[1].clear();
    const auto read = read_map_file(write_map_file(changed));
    ASSERT_EQ(read.size(), records.size() - 1);
    EXPECT_EQ(read[0], (area_record {"rect", "1,2,3,4", "", "", no_link}));
    EXPECT_EQ(read[1], records[2]);

    // References a hand-written map holds read as their characters or come back as written.
    const std::string hand = "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"http://a.example/?q=caf&eacute;&amp;x=1\" "
                             "alt=\"Caf&eacute; &#8364;5 &#x41;&copy; &AMP; &#39;\" qbo=\"hyperlink\">";
    // A lone area tag with no surrounding map element still reads.
    const auto from_hand = read_map_file(hand);
    ASSERT_EQ(from_hand.size(), 1u);
    // &amp; is decoded to &, while &eacute;, which the reader does not know, stays as written.
    EXPECT_EQ(from_hand[0].href, "http://a.example/?q=caf&eacute;&x=1");
    // Decimal and hex numeric references become their characters (&#x41; gives A), &AMP; matches
    // regardless of case and &#39; gives an apostrophe, while &eacute; and &copy; stay as text.
    EXPECT_EQ(from_hand[0].alt, "Caf&eacute; \xE2\x82\xAC" "5 A&copy; & '");
    const auto again = write_map_file(from_hand);
    // As pinned here, the writer escapes an & only where the reader would otherwise decode what
    // follows; an unknown named reference is written as it stands, so the hand-written form comes
    // back.
    EXPECT_NE(again.find("href=\"http://a.example/?q=caf&eacute;&amp;x=1\""), std::string::npos) << again;
    EXPECT_NE(again.find("alt=\"Caf&eacute; \xE2\x82\xAC" "5 A&copy; &amp; '\""), std::string::npos) << again;
    EXPECT_EQ(read_map_file(again), from_hand);
    // Text that only looks like a reference after reading stays text.
    const std::vector<area_record> literal {{"rect", "1,1,2,2", "&amp; &#65; &lt;b&gt; &eacute;", "", no_link}};
    EXPECT_EQ(read_map_file(write_map_file(literal)), literal);
}

TEST(MapFile, ReadsNamesAndWordsInAnyCaseUnquotedOrSingleQuotedWithLfOnly)
{
    // Element and attribute names match in any case, values may be unquoted, single- or
    // double-quoted, and lines may end with LF alone or run together with no break.
    const auto read = read_map_file("<MAP NAME=x>\n"
                                    "<AREA SHAPE=RECT COORDS=1,2,3,4 HREF=http://a.example/B ALT='It''s' QBO=HyperLink>\n"
                                    "<Area qbo=\"ClickTo\" alt=\"Go there\" coords=\" 5, 6, 7\" shape=\"Circle\" href='http://c.example'>"
                                    "<area shape=polygon coords=\"1,1,5,1,1,5\" nohref alt=\"a > b\">\n"
                                    "<area shape=default href=\"x\">\n"
                                    "<areas shape=rect coords=0,0,1,1>\n"
                                    "<area coords=0,0,1,1>\n"
                                    "<area shape=rect shape=circ coords=0,0,9,9 href=\"a&amp;b&#39;c&quot;\">\n"
                                    "</MAP>\n");
    // Seven tags start with area, but <areas> is another element and is skipped, leaving six.
    ASSERT_EQ(read.size(), 6u);
    // The single-quoted value ends at its second quote, so alt is It; RECT keeps its case while
    // HyperLink still matches hyperlink.
    EXPECT_EQ(read[0], (area_record {"RECT", "1,2,3,4", "It", "http://a.example/B", hyperlink}));
    // Attributes may come in any order, coords keep their spaces, Circle is kept as written and
    // ClickTo gives click_to.
    EXPECT_EQ(read[1], (area_record {"Circle", " 5, 6, 7", "Go there", "http://c.example", click_to}));
    // nohref is a bare attribute, and a > inside a quoted value does not end the tag.
    EXPECT_EQ(read[2], (area_record {"polygon", "1,1,5,1,1,5", "a > b", "", no_link}));
    EXPECT_EQ(read[3], (area_record {"default", "", "", "x", no_link})) << "the rest of the picture keeps its link";
    EXPECT_EQ(read[4], (area_record {"rect", "0,0,1,1", "", "", no_link})) << "without a shape, a rectangle";
    EXPECT_EQ(read[5], (area_record {"rect", "0,0,9,9", "", "a&b'c\"", no_link})) << "the first of a name counts";
}

// Maps saved on Windows: in its code page (perhaps with lines added in UTF-8 since), or as
// "Unicode" (UTF-16) or UTF-8 with a mark.
TEST(MapFile, MapBytesInEveryWindowsEncodingGiveTheirAreas)
{
    const std::vector<area_record> areas {
        {"rect", "0,0,50,50", "Caf\xC3\xA9 M\xC3\xBCller 5 \xE2\x82\xAC", "x_files\\docs\\Bericht \xC3\x9C" "ber.pdf", pull_file},
        {"circle", "100,50,20", "Gr\xC3\xBC\xC3\x9F" "e", "http://example.com/", hyperlink},
    };
    // The map is split after its first area so its two halves can be given different encodings
    // below.
    const std::string first = "<map name=\"logo_gif\">\r\n"
                              "<area shape=\"rect\" coords=\"0,0,50,50\" href=\"x_files\\docs\\Bericht \xC3\x9C" "ber.pdf\" "
                              "alt=\"Caf\xC3\xA9 M\xC3\xBCller 5 \xE2\x82\xAC\" qbo=\"pullfile\">\r\n";
    const std::string second = "<area shape=\"circle\" coords=\"100,50,20\" href=\"http://example.com/\" "
                               "alt=\"Gr\xC3\xBC\xC3\x9F" "e\" qbo=\"hyperlink\">\r\n</map>\r\n";
    const std::string utf8 = first + second;
    // Every variant is built from the same UTF-8 text through encoded_text, with the mark bytes
    // put in front by hand where that form has one.
    const struct {
        const char* name;
        std::string bytes;
    } maps[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16LE with its mark", "\xFF\xFE" + encoded_text(utf8, "UTF-16LE")},
        {"UTF-16BE with its mark", "\xFE\xFF" + encoded_text(utf8, "UTF-16BE")},
        {"Windows-1252", encoded_text(utf8, "WINDOWS-1252")},
        // An editor that kept the Windows bytes added a line in UTF-8.
        {"Windows-1252 with a UTF-8 line", encoded_text(first, "WINDOWS-1252") + second},
    };
    // Every variant must give the same two records and be reported readable; the mixed one shows a
    // single guess for the whole file would misread one of its halves.
    for (const auto& map : maps) {
        const auto read = read_map_bytes(map.bytes);
        EXPECT_EQ(read.records, areas) << map.name;
        EXPECT_TRUE(read.readable) << map.name;
    }
    // What the editor writes reads back byte for byte the same.
    const auto written = write_map_file(areas);
    // read_map_bytes must take the writer's own output as it is, so a second write reproduces it
    // exactly.
    EXPECT_EQ(write_map_file(read_map_bytes(written).records), written);

    // Bytes that give no map are told apart from a map without areas.
    const struct {
        const char* name;
        std::string bytes;
        bool readable;
    } others[] = {
        {"empty", "", true},
        {"blank", " \r\n", true},
        {"a map without areas", "<map name=\"imagemap\">\r\n</map>\r\n", true},
        {"UTF-32", std::string("\xFF\xFE\0\0<\0\0\0m\0\0\0a\0\0\0p\0\0\0>\0\0\0", 24), false},
        {"a picture", std::string("GIF89a\x01\0\x01\0\x80\0\0", 13), false},
        {"other text", "logo areas\n", false},
    };
    for (const auto& other : others) {
        const auto read = read_map_bytes(other.bytes);
        EXPECT_TRUE(read.records.empty()) << other.name;
        EXPECT_EQ(read.readable, other.readable) << other.name;
    }
}

TEST(MapFile, AFixtureInTheOriginalFormatReads)
{
    // Opened in binary so the CR LF line ends reach the reader unchanged.
    std::ifstream in(MAP_FIXTURE, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto read = read_map_file(text);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (area_record {"rect", "12,8,120,60", "home page", "http://www.example.com/", hyperlink}));
    EXPECT_EQ(read[1], (area_record {"circ", "200,50,30", "", "", no_link}));
    EXPECT_EQ(read[2], (area_record {"poly", "10,100,60,100,35,140", "mail us", "mailto:info@example.com?subject=hello", mail_to}));
}
