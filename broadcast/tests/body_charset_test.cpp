/*
 * Tests label_bodies, which takes a chosen charset, bodies keyed by int (0 holding HTML and 2
 * plain text in these rows) and optional extra lines, and returns either nothing or a charset
 * label with the converted bytes. The rows show that fitting text goes out in the chosen charset,
 * and that HTML writes characters the charset lacks as numeric references except inside a script
 * or comment. Any other misfit sends every body as UTF-8, and META declarations are rewritten to
 * name the label. body_text is tested as decoding a file to UTF-8 by its byte order mark, then as
 * UTF-8, then as Windows-1252.
 */
#include "broadcast/package/body_charset.h"
#include "core/testing/encoded_text.h"

#include <gtest/gtest.h>

using broadcast::label_bodies;

namespace {

// UTF-8 input text for the characters the names give.
const std::string e_acute = "\xC3\xA9";
const std::string euro = "\xE2\x82\xAC";
const std::string nippon = "\xE6\x97\xA5\xE6\x9C\xAC";
const std::string yen = "\xC2\xA5";

}

// Where every character fits, the bodies go in the chosen charset; an HTML body writes the
// others as references, where a reference is read; anything else sends every body as UTF-8,
// labelled so.
TEST(BodyCharset, TheLabelNamesTheBytesOfEveryBody)
{
    // Input charset and bodies, then the expected label and each body's expected bytes.
    struct row {
        const char* what;
        std::string chosen;
        std::map<int, std::string> texts;
        std::string label;
        std::map<int, std::string> bytes;
    };
    // Each failing row is named through SCOPED_TRACE by its what text.
    const row rows[] = {
        {"a letter that fits", "ISO8859-1", {{0, "<p>caf" + e_acute + "</p>"}, {2, "caf" + e_acute}}, "ISO8859-1",
            {{0, "<p>caf\xE9</p>"}, {2, "caf\xE9"}}},
        {"the rest of an HTML body as references", "ISO8859-1", {{0, "<p>" + e_acute + " " + euro + " " + nippon + "</p>"}},
            "ISO8859-1", {{0, "<p>\xE9 &#8364; &#26085;&#26412;</p>"}}},
        {"a text body that cannot hold it", "ISO8859-1", {{0, "<p>" + euro + "</p>"}, {2, euro}}, "UTF-8",
            {{0, "<p>" + euro + "</p>"}, {2, euro}}},
        {"a reference would not be read in a script", "ISO8859-1",
            {{0, "<script>var a = '" + euro + "';</script><p>" + e_acute + "</p>"}}, "UTF-8",
            {{0, "<script>var a = '" + euro + "';</script><p>" + e_acute + "</p>"}}},
        {"nor in a comment", "SHIFT-JIS", {{0, "<!-- " + e_acute + " --><p>" + nippon + "</p>"}}, "UTF-8",
            {{0, "<!-- " + e_acute + " --><p>" + nippon + "</p>"}}},
        {"after a closed script it would", "ISO8859-1", {{0, "<SCRIPT>x()</SCRIPT><p>" + euro + "</p>"}}, "ISO8859-1",
            {{0, "<SCRIPT>x()</SCRIPT><p>&#8364;</p>"}}},
        {"two-byte charsets", "EUC-JP", {{0, "<p>" + nippon + "</p>"}, {2, nippon}}, "EUC-JP",
            {{0, "<p>\xC6\xFC\xCB\xDC</p>"}, {2, "\xC6\xFC\xCB\xDC"}}},
        // Strict readers of Big5 do not read the euro sign some vendors gave it.
        {"the euro sign in Big5", "BIG5", {{0, "<p>" + euro + nippon + "</p>"}}, "BIG5",
            {{0, "<p>&#8364;\xA4\xE9\xA5\xBB</p>"}}},
        {"the euro sign in a Big5 text", "BIG5", {{2, euro}}, "UTF-8", {{2, euro}}},
        // Shift-JIS writes the yen sign as the byte its readers take for a backslash.
        {"the yen sign in Shift-JIS", "SHIFT-JIS", {{0, "<p>" + yen + nippon + "</p>"}}, "SHIFT-JIS",
            {{0, "<p>&#165;\x93\xFA\x96\x7B</p>"}}},
        {"the yen sign in a Shift-JIS text", "SHIFT-JIS", {{2, yen + nippon}}, "UTF-8", {{2, yen + nippon}}},
        {"UTF-8 chosen", "UTF-8", {{0, "<p>" + euro + "</p>"}, {2, nippon}}, "UTF-8",
            {{0, "<p>" + euro + "</p>"}, {2, nippon}}},
        {"a charset iconv does not know", "X-NO-SUCH", {{2, "plain"}}, "UTF-8", {{2, "plain"}}},
        {"the META elements declare the label", "ISO8859-1",
            {{0, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><META charset='utf-8'>"}},
            "ISO8859-1",
            {{0, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO8859-1\"><META charset='ISO8859-1'>"}}},
        {"and UTF-8 when it comes to that", "ISO8859-1",
            {{0, "<meta charset=iso-8859-1><p>" + e_acute + "</p>"}, {2, nippon}}, "UTF-8",
            {{0, "<meta charset=UTF-8><p>" + e_acute + "</p>"}, {2, nippon}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The result is optional, and every row here expects one.
        const auto labelled = label_bodies(r.chosen, r.texts);
        ASSERT_TRUE(labelled);
        EXPECT_EQ(labelled->charset, r.label);
        EXPECT_EQ(labelled->bytes, r.bytes);
    }
    // An empty chosen charset gives no result at all, even for text UTF-8 could hold.
    EXPECT_FALSE(label_bodies("", {{2, euro}})) << "no charset chosen: the bodies go as they are";
}

// The command file's subject and the like go in the label's charset with the bodies; one the
// charset cannot hold sends everything as UTF-8.
TEST(BodyCharset, TheSubjectGoesInTheLabelsCharsetToo)
{
    const std::map<int, std::string> bodies {{0, "<p>caf" + e_acute + "</p>"}};
    // The extra lines are converted with the bodies, and an empty line stays empty.
    auto labelled = label_bodies("ISO8859-1", bodies, {"Caf" + e_acute + " news", "", "B-1"});
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->charset, "ISO8859-1");
    EXPECT_EQ(labelled->lines, (std::vector<std::string> {"Caf\xE9 news", "", "B-1"}));
    EXPECT_EQ(labelled->bytes.at(0), "<p>caf\xE9</p>");

    // A subject line the charset cannot hold moves every body to UTF-8 too, as the body bytes
    // below show.
    labelled = label_bodies("ISO8859-1", bodies, {"Price " + euro, "", ""});
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->charset, "UTF-8") << "the subject cannot be written as a reference";
    EXPECT_EQ(labelled->lines.at(0), "Price " + euro);
    EXPECT_EQ(labelled->bytes.at(0), "<p>caf" + e_acute + "</p>");
}

TEST(BodyCharset, ABodyFileIsReadAsThePageOrTextItIs)
{
    // The second argument is the body's key (2 text, 0 HTML). A lone byte that is not valid UTF-8
    // makes the whole file read as Windows-1252.
    EXPECT_EQ(broadcast::body_text("caf\xE9", 2), "caf" + e_acute) << "not UTF-8: Windows-1252";
    EXPECT_EQ(broadcast::body_text("\xEF\xBB\xBF" "caf" + e_acute, 2), "caf" + e_acute);
    EXPECT_EQ(broadcast::body_text("\x80", 2), euro);
    // An HTML body is read by its META charset declaration, and the declaration itself is left as
    // it was.
    EXPECT_EQ(broadcast::body_text("<meta charset=\"iso-8859-1\"><p>caf\xE9</p>", 0),
        "<meta charset=\"iso-8859-1\"><p>caf" + e_acute + "</p>");
    EXPECT_EQ(broadcast::body_text("<p>" + nippon + "</p>", 0), "<p>" + nippon + "</p>");
}

// A text file saved on Windows ("Unicode" is UTF-16 with its mark) goes out as its text.
TEST(BodyCharset, ATextBodyIsReadByItsMarkThenAsUtf8ThenWindows1252)
{
    // Contains characters beyond ASCII that Windows-1252 can hold, so every encoding below can
    // carry the same text.
    const std::string text = "Preis: 5 " + euro + ", caf" + e_acute + "\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8", text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
        {"UTF-16LE with its mark", "\xFF\xFE" + core::testing::encoded_text(text, "UTF-16LE")},
        {"UTF-16BE with its mark", "\xFE\xFF" + core::testing::encoded_text(text, "UTF-16BE")},
        {"Windows-1252", core::testing::encoded_text(text, "WINDOWS-1252")},
    };
    // Each encoding must decode back to the same UTF-8 text.
    for (const auto& file : files)
        EXPECT_EQ(broadcast::body_text(file.bytes, 2), text) << file.name;
}
