#pragma once

// Colour arithmetic of the drawn controls: integer hue, lightness and saturation, the
// platform's default palette, and the standard colour entries of the colour pickers.

#include "platform/gfx/bitmap.h"

#include <array>

namespace widgets {

using platform::gfx::color;

// Hue 0-360 degrees scaled to 0-254 (255 is 360, the same as 0), lightness and
// saturation 0-255.
struct hls {
    int hue = 0;
    int lightness = 0;
    int saturation = 0;
    bool operator==(const hls&) const = default;
};

hls rgb_to_hls(color value);
// A saturation of 0 gives the grey of the lightness.
color hls_to_rgb(hls value);
// Lightness and saturation moved by percents: a positive p moves a value towards 255 by
// (255 - value) x p / 100, a negative one scales it to value x (100 + p) / 100, 0 leaves it;
// the hue stays. A grey has no hue, so it stays grey.
color adjust_color_hls(color value, int lightness_percent, int saturation_percent);

// The platform's default palette (its 20 static colours).
inline constexpr std::array<color, 20> default_palette {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128},
    {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128},
    {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// The palette entry nearest the colour (the smallest squared distance; the first of equals).
int nearest_palette_index(color value);

// The palette entries of the sixteen standard colours, Black to White, in the order the
// colour combo box (entries 1-16) and the colour menu (entries 0-15) show them. Entry 7
// ("Silver") is palette 12 (128, 128, 128) and entry 8 ("Gray") palette 7 (192, 192, 192),
// as the program always showed them; the number is what a page gets.
inline constexpr std::array<int, 16> standard_palette_indices {0, 1, 2, 3, 4, 5, 6, 12, 7, 13, 14, 15, 16, 17, 18, 19};

}
