#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::gfx {

struct named_color {
    std::string_view name;
    std::uint32_t value; // 0x00BBGGRR
};

// The sixteen colours HTML names, in the order the platform's font dialog offers them.
inline constexpr std::array<named_color, 16> html_color_names {{
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
}};

}
