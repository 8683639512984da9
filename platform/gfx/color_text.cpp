/*
 * Turns a colour into "#RRGGBB" text and reads six hex digits back into a colour, two digits per
 * channel.
 */
#include "platform/gfx/color_text.h"

#include <charconv>

namespace platform::gfx {

std::string color_text(color value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    // Example: red 255, green 16 and blue 0 give "#FF1000".
    for (std::uint8_t part : {value.red, value.green, value.blue}) {
        text += digits[part >> 4];
        text += digits[part & 0xF];
    }
    return text;
}

std::optional<color> read_hex_digits(std::string_view text)
{
    if (text.size() != 6)
        return std::nullopt;
    std::uint8_t parts[3] {};
    for (std::size_t i = 0; i < 3; ++i) {
        const char* begin = text.data() + 2 * i;
        auto [end, error] = std::from_chars(begin, begin + 2, parts[i], 16);
        // Checking that the end is two digits on refuses pairs like "0x" or "F-", which from_chars
        // would read as a single digit.
        if (error != std::errc() || end != begin + 2)
            return std::nullopt;
    }
    return color {parts[0], parts[1], parts[2]};
}

}
