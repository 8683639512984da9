#include "core/markup/page_charset.h"

#include <gtest/gtest.h>

#include <string>

TEST(PageCharset, Utf8ChecksTellReadableFromWellFormed)
{
    const struct {
        std::string text;
        bool valid;       // as the page readers take it
        bool well_formed; // as a converter reads it
    } cases[] = {
        {"", true, true},
        {"plain ASCII text longer than eight bytes", true, true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 and more ASCII after it", true, true},
        {std::string(13, 'a') + "\xC3", false, false},             // cut after a long ASCII run
        {std::string(16, 'a') + "\xC0\xAF", false, false},         // overlong two bytes
        {"\xE0\x80\xAF", true, false},                             // overlong three bytes
        {std::string(9, 'x') + "\xED\xA0\x80", true, false},       // a surrogate
        {"\xF4\x90\x80\x80", true, false},                         // past U+10FFFF
        {"\xF5\x80\x80\x80", true, false},                         // no such lead byte
        {"ab\x80" + std::string(20, 'c'), false, false},           // a lone continuation byte
        {"\xC3\xA9" + std::string(7, 'z') + "\xE9", false, false}, // Latin-1 after UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::valid_utf8(c.text), c.valid) << c.text;
        EXPECT_EQ(core::well_formed_utf8(c.text), c.well_formed) << c.text;
    }
}

// Text files as Windows programs wrote them: a byte-order mark decides, then UTF-8, then the
// Western code page. A page's META counts; a text file's words that look like one do not.
TEST(PageCharset, TextAndPageBytesAreReadByMarkThenUtf8ThenWindows1252)
{
    const std::string utf8 = "Zo\xC3\xAB \xE2\x80\x9Cquoted\xE2\x80\x9D 5 \xE2\x82\xAC";
    const struct {
        const char* what;
        std::string bytes;
        const char* charset;
    } cases[] = {
        {"UTF-8", utf8, "utf-8"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, "utf-8"},
        {"UTF-16LE with its mark", std::string("\xFF\xFE\x5A\x00\x6F\x00\xEB\x00\x20\x00\x1C\x20\x71\x00\x75\x00\x6F\x00\x74\x00\x65\x00\x64\x00\x1D\x20\x20\x00\x35\x00\x20\x00\xAC\x20", 34), "utf-16"},
        {"UTF-16BE with its mark", std::string("\xFE\xFF\x00\x5A\x00\x6F\x00\xEB\x00\x20\x20\x1C\x00\x71\x00\x75\x00\x6F\x00\x74\x00\x65\x00\x64\x20\x1D\x00\x20\x00\x35\x00\x20\x20\xAC", 34), "utf-16"},
        {"Windows-1252", "Zo\xEB \x93quoted\x94 5 \x80", "windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string charset;
        EXPECT_EQ(core::decode_text_bytes(c.bytes, &charset), utf8);
        EXPECT_EQ(charset, c.charset);
        EXPECT_EQ(core::decode_page_bytes(c.bytes), utf8);
    }
    // Read line by line, a file that has had UTF-8 lines added keeps them.
    std::string lines;
    EXPECT_TRUE(core::decode_plain_lines("Zo\xEB\r\n" + utf8 + "\n\x80", lines));
    EXPECT_EQ(lines, "Zo\xC3\xAB\r\n" + utf8 + "\n\xE2\x82\xAC");
    EXPECT_FALSE(core::decode_plain_lines(utf8, lines));
    EXPECT_TRUE(core::decode_plain_lines("\xEF\xBB\xBF" + utf8, lines));
    EXPECT_EQ(lines, utf8);
    const std::string said = "<meta charset=koi8-r> Zo\xEB";
    EXPECT_EQ(core::decode_text_bytes(said), "<meta charset=koi8-r> Zo\xC3\xAB");
    EXPECT_NE(core::decode_page_bytes(said), core::decode_text_bytes(said));
}

// A page far larger than the converter's buffer: characters cut by the buffer's end and
// bytes the charset cannot read come out as they do one by one.
TEST(PageCharset, ALargePageDecodesWholeAcrossTheConvertersBuffer)
{
    const std::string unit = "<p>ab\x93\xFA\x96\x7B\xFF"; // two characters, then a byte Shift_JIS lacks
    const std::string decoded = "<p>ab\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBF\xBD";
    ASSERT_EQ(core::to_utf8(unit, "SHIFT_JIS"), decoded);
    std::string page = "<meta charset=shift_jis>";
    std::string expected = page;
    for (int i = 0; i < 30000; ++i) {
        page += unit;
        expected += decoded;
    }
    page += "\x93"; // cut at the end
    expected += "\xEF\xBF\xBD";
    EXPECT_TRUE(core::decode_page_bytes(page) == expected);
}
