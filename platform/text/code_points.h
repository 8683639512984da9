#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::text {

// One UTF-8 sequence of a text: its code point and its length in bytes. A byte that starts
// no whole sequence is read alone, as the Latin-1 character of its value, and is not `whole`.
struct utf8_sequence {
    char32_t code = 0;
    std::size_t length = 1;
    bool whole = true;
};
// The sequence that starts at `at` (< text.size()).
utf8_sequence code_point_at(std::string_view text, std::size_t at);

// The code points of a UTF-8 text; a byte that starts no whole sequence stands for itself
// (as a Latin-1 character), so every byte is shown and nothing is lost.
std::vector<char32_t> code_points(std::string_view text);

// Whether every byte belongs to a whole sequence (two-byte sequences not overlong), as the
// page readers take UTF-8: overlong longer forms and surrogates pass.
bool valid_utf8(std::string_view text);
// Well-formed UTF-8 as a converter reads it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool well_formed_utf8(std::string_view text);

}
