#pragma once

// Places inside a text: the document counts UTF-8 bytes, the page counts UTF-16 units.

#include <cstddef>
#include <string_view>

namespace html::onscreen {

// The UTF-16 units before byte `bytes` of the text (a byte inside a character counts as
// its start; past the end, the whole text).
std::size_t utf16_units_before(std::string_view utf8, std::size_t bytes);
// The byte where the text's unit `units` falls (inside a surrogate pair or past the end:
// the character's start, the text's end).
std::size_t utf8_bytes_before(std::string_view utf8, std::size_t units);

}
