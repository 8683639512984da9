#pragma once

#include <string_view>
#include <vector>

namespace platform::text {

// The code points of a UTF-8 text; a byte that starts no whole sequence stands for itself
// (as a Latin-1 character), so every byte is shown and nothing is lost.
std::vector<char32_t> code_points(std::string_view text);

}
