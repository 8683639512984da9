#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// The code points of a UTF-8 text; a byte that starts no whole sequence stands for itself
// (as a Latin-1 character), so every byte is shown and nothing is lost.
std::vector<char32_t> code_points(std::string_view text);

// Well-formed UTF-8 of the code points; surrogates and values past U+10FFFF become U+FFFD.
std::string utf8_of(const std::vector<char32_t>& points);

}
