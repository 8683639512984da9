/*
 * Checks the CSS text helpers used to write and read style declarations: finding the semicolon
 * that ends a declaration, telling whether a value could not end its declaration, writing a font
 * face so that it stays one value, and reading back the first family. The third test ties them
 * together: every written face must count as single and must read back as the face up to its first
 * comma.
 */
#include "core/markup/css_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::css_declaration_end;
using core::css_first_family;
using core::css_font_family;
using core::is_single_css_value;

TEST(css_text, a_declaration_ends_at_a_semicolon_outside_strings_and_parentheses)
{
    // Semicolons inside quotes, after escaped quotes or inside url() do not end the declaration;
    // the escape "\\3B" is not a real semicolon, so that case has no end (npos).
    const struct {
        std::string_view text;
        std::size_t end;
    } cases[] = {
        {"color: red; width: 2px", 10},
        {"font-family: \"a;b\"; color: red", 18},
        {"font-family: 'a\\'s;b', serif; x: y", 28},
        {"background: url(data:image/png;base64,AA); x: y", 41},
        {"font-family: \"a\\3B b\"", std::string_view::npos},
        {"color: red", std::string_view::npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(css_declaration_end(c.text, 0), c.end) << c.text;
}

TEST(css_text, only_a_value_that_cannot_end_its_declaration_is_single)
{
    // Any semicolon, brace, unclosed quote or parenthesis, line break, comment start, trailing
    // backslash or '<' makes a value not single, even inside quotes as in "</style>".
    const struct {
        std::string_view value;
        bool single;
    } cases[] = {
        {"", true},
        {"#FF0000", true},
        {"10pt", true},
        {"'Times New Roman', serif", true},
        {"\"a;b{c}\"", true},
        {"url(a;b)", true},
        {"Arial; color: red", false},
        {"Arial} body {color: red", false},
        {"Arial{", false},
        {"\"Arial", false},
        {"url(a", false},
        {"Arial\r\ncolor: red", false},
        {"Arial /* the rest", false},
        {"Arial\\", false},
        {"a<b", false},
        {"\"</style>\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_single_css_value(c.value), c.single) << c.value;
}

TEST(css_text, a_font_family_that_could_end_its_declaration_is_quoted_with_escapes)
{
    // Faces made only of harmless characters, commas included, pass unchanged; any other face is
    // quoted, and each risky character is written as a backslash, its hex code and a space, so ';'
    // becomes "\\3B ".
    const struct {
        std::string_view face;
        std::string_view written;
    } cases[] = {
        {"Courier New", "Courier New"},
        {"Arial, Helvetica", "Arial, Helvetica"},
        {"MS P\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "MS P\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
        {"", ""},
        {"Evil; color: red", "\"Evil\\3B  color\\3A  red\""},
        {"a}b{c", "\"a\\7D b\\7B c\""},
        {"say \"hi\"", "\"say \\22 hi\\22 \""},
        {"x</style><script>", "\"x\\3C \\2F style\\3E \\3C script\\3E \""},
        {"two\r\nlines", "\"two\\D \\A lines\""},
        {"back\\slash", "\"back\\5C slash\""},
    };
    for (const auto& c : cases) {
        const std::string written = css_font_family(c.face);
        EXPECT_EQ(written, c.written) << c.face;
        EXPECT_TRUE(is_single_css_value(written)) << c.face;
        EXPECT_EQ(css_first_family(written), c.face.substr(0, c.face.find(','))) << c.face;
    }
}

TEST(css_text, the_first_family_is_read_as_a_name)
{
    // Reading trims spaces, removes the quotes, and turns hex escapes into UTF-8 bytes; an
    // unclosed quote gives back the rest of the text.
    const struct {
        std::string_view families;
        std::string_view first;
    } cases[] = {
        {"Courier New", "Courier New"},
        {" Arial , serif", "Arial"},
        {"'Times New Roman', serif", "Times New Roman"},
        {"\"a\\3B b, c\", serif", "a;b, c"},
        {"\"say \\\"hi\\\"\"", "say \"hi\""},
        {"\"caf\\E9\"", "caf\xC3\xA9"},
        {"\"open", "open"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(css_first_family(c.families), c.first) << c.families;
}

}
