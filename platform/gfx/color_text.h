#pragma once

#include "platform/gfx/bitmap.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::gfx {

// "#RRGGBB" in upper-case hexadecimal, as markup writes colours.
std::string color_text(color value);
// Exactly six hexadecimal digits (either case) for red, green and blue; none for any other text.
std::optional<color> read_hex_digits(std::string_view text);

}
