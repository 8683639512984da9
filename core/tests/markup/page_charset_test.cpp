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
