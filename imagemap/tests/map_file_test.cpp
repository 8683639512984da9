#include "imagemap/map_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace imagemap;

TEST(MapFile, WritesTheFormatLineByLineWithCrLf)
{
    const std::vector<area_record> records {
        {"rect", "1,2,3,4", "Our shop", "http://example.com/Shop", hyperlink},
        {"circ", "10,10,5", "", "", no_link},
        {"", "", "", "", no_link},
        {"poly", "0,0,9,0,0,9", "Price \"list\" <new> & old", "C:\\Files\\Price List.PDF", pull_file},
        {"rect", "5,5,6,6", "Imported", "Pages/Next.htm", no_link},
    };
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
    changed[0].clear();
    changed[0].shape = "rect";
    changed[0].coords = "1,2,3,4";
    changed[1].clear();
    const auto read = read_map_file(write_map_file(changed));
    ASSERT_EQ(read.size(), records.size() - 1);
    EXPECT_EQ(read[0], (area_record {"rect", "1,2,3,4", "", "", no_link}));
    EXPECT_EQ(read[1], records[2]);

    // References a hand-written map holds read as their characters or come back as written.
    const std::string hand = "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"http://a.example/?q=caf&eacute;&amp;x=1\" "
                             "alt=\"Caf&eacute; &#8364;5 &#x41;&copy; &AMP; &#39;\" qbo=\"hyperlink\">";
    const auto from_hand = read_map_file(hand);
    ASSERT_EQ(from_hand.size(), 1u);
    EXPECT_EQ(from_hand[0].href, "http://a.example/?q=caf&eacute;&x=1");
    EXPECT_EQ(from_hand[0].alt, "Caf&eacute; \xE2\x82\xAC" "5 A&copy; & '");
    const auto again = write_map_file(from_hand);
    EXPECT_NE(again.find("href=\"http://a.example/?q=caf&eacute;&amp;x=1\""), std::string::npos) << again;
    EXPECT_NE(again.find("alt=\"Caf&eacute; \xE2\x82\xAC" "5 A&copy; &amp; '\""), std::string::npos) << again;
    EXPECT_EQ(read_map_file(again), from_hand);
    // Text that only looks like a reference after reading stays text.
    const std::vector<area_record> literal {{"rect", "1,1,2,2", "&amp; &#65; &lt;b&gt; &eacute;", "", no_link}};
    EXPECT_EQ(read_map_file(write_map_file(literal)), literal);
}

TEST(MapFile, ReadsNamesAndWordsInAnyCaseUnquotedOrSingleQuotedWithLfOnly)
{
    const auto read = read_map_file("<MAP NAME=x>\n"
                                    "<AREA SHAPE=RECT COORDS=1,2,3,4 HREF=http://a.example/B ALT='It''s' QBO=HyperLink>\n"
                                    "<Area qbo=\"ClickTo\" alt=\"Go there\" coords=\" 5, 6, 7\" shape=\"Circle\" href='http://c.example'>"
                                    "<area shape=polygon coords=\"1,1,5,1,1,5\" nohref alt=\"a > b\">\n"
                                    "<area shape=default href=\"x\">\n"
                                    "<areas shape=rect coords=0,0,1,1>\n"
                                    "<area coords=0,0,1,1>\n"
                                    "<area shape=rect shape=circ coords=0,0,9,9 href=\"a&amp;b&#39;c&quot;\">\n"
                                    "</MAP>\n");
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], (area_record {"RECT", "1,2,3,4", "It", "http://a.example/B", hyperlink}));
    EXPECT_EQ(read[1], (area_record {"Circle", " 5, 6, 7", "Go there", "http://c.example", click_to}));
    EXPECT_EQ(read[2], (area_record {"polygon", "1,1,5,1,1,5", "a > b", "", no_link}));
    EXPECT_EQ(read[3], (area_record {"rect", "0,0,9,9", "", "a&b'c\"", no_link})) << "the first of a name counts";
}

TEST(MapFile, AFixtureInTheOriginalFormatReads)
{
    std::ifstream in(MAP_FIXTURE, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto read = read_map_file(text);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (area_record {"rect", "12,8,120,60", "home page", "http://www.example.com/", hyperlink}));
    EXPECT_EQ(read[1], (area_record {"circ", "200,50,30", "", "", no_link}));
    EXPECT_EQ(read[2], (area_record {"poly", "10,100,60,100,35,140", "mail us", "mailto:info@example.com?subject=hello", mail_to}));
}
