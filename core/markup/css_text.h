#pragma once

// Inline style text: where its declarations end, whether a value stays one declaration's
// value, and a font family name written so that it does.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The ";" that ends the declaration starting at `from`, outside quoted strings and
// parentheses (a "url(data:image/png;base64,...)" is one value); npos when none does.
std::size_t css_declaration_end(std::string_view text, std::size_t from);

// A value that, written after "name: ", stays that one declaration: no ";", "{", "}" or
// comment outside its quoted strings and parentheses, no control character, "<" or ">",
// every string and parenthesis closed and no escape left hanging at its end.
bool is_single_css_value(std::string_view value);

// A font family as a style declaration takes it: a name of letters, digits, blanks, "-",
// "_", "." and "," (a list of families) or bytes beyond ASCII as written; any other as a
// quoted string whose other characters are hexadecimal escapes ("a;b" gives "a\3B b"), so
// no character of the name can end the declaration, the attribute or a tag.
std::string css_font_family(std::string_view face);

// The first family of a font-family list as a name: its quotes taken off, its escapes undone
// ("\"a\\3B b, c\", serif" gives "a;b, c"), blanks around it removed.
std::string css_first_family(std::string_view families);

}
