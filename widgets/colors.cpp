/*
 * Converts between RGB and integer HLS on a 0-255 scale, where a hue of 255 wraps to 0. The pair
 * is used to lighten, darken or desaturate colours. nearest_palette_index picks the closest
 * default-palette colour by squared RGB distance.
 */
#include "widgets/colors.h"

#include <algorithm>

namespace widgets {

namespace {

constexpr int full = 255;

// Division rounding to nearest, for non-negative numerators and positive divisors.
int divide_rounding(int numerator, int divisor)
{
    // For 7 / 2: (7 + 1) / 2 = 4.
    return (numerator + divisor / 2) / divisor;
}

// One channel from the hue: the hue is scaled so that 255 is a full turn and a sixth of
// it is 42.5, so the sextants are compared at six times the hue.
int channel_of(int m1, int m2, int hue)
{
    // Brings any hue, negative ones included, into 0-254, so -85 becomes 170.
    hue = ((hue % full) + full) % full;
    const int six_hue = hue * 6;
    // The channel rises over the first sixth, holds at m2 up to a half, falls up to two thirds,
    // then stays at m1.
    if (six_hue < full)
        return m1 + divide_rounding((m2 - m1) * six_hue, full);
    if (six_hue < 3 * full)
        return m2;
    if (six_hue < 4 * full)
        return m1 + divide_rounding((m2 - m1) * (4 * full - six_hue), full);
    return m1;
}

int moved(int value, int percent)
{
    // A value of 100 at +50 becomes 100 + 155 x 50 / 100 = 177, and at -50 it becomes 50.
    if (percent > 0)
        value += (full - value) * percent / 100;
    else if (percent < 0)
        value = value * (100 + percent) / 100;
    return std::clamp(value, 0, full);
}

}

hls rgb_to_hls(color value)
{
    const int r = value.red;
    const int g = value.green;
    const int b = value.blue;
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    hls out;
    // The rounded mean of high and low, so pure red gives (255 x 255 + 255) / 510 = 128.
    out.lightness = divide_rounding((high + low) * full, 2 * full);
    if (high == low)
        return out; // a grey: no hue, no saturation
    const int delta = high - low;
    const int sum = high + low;
    // The divisor is the sum in the dark half and 510 minus the sum in the light half. Pure red,
    // at lightness 128, gets 255 x 255 / 255 = 255.
    out.saturation = out.lightness <= full / 2 ? divide_rounding(delta * full, sum) : divide_rounding(delta * full, 2 * full - sum);
    // The hue in sixths of a turn times delta, then scaled to 0-255.
    int sixths = 0;
    if (r == high)
        sixths = g - b + (g < b ? 6 * delta : 0);
    else if (g == high)
        sixths = 2 * delta + b - r;
    else
        sixths = 4 * delta + r - g;
    // A hue that rounds up to 255 wraps to 0. Pure green gives 510 x 255 / 1530 = 85.
    out.hue = divide_rounding(sixths * full, 6 * delta) % full;
    return out;
}

color hls_to_rgb(hls value)
{
    const int l = std::clamp(value.lightness, 0, full);
    const int s = std::clamp(value.saturation, 0, full);
    if (s == 0)
        return {static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(l)};
    const int m2 = l <= full / 2 ? divide_rounding(l * (full + s), full) : l + s - divide_rounding(l * s, full);
    const int m1 = 2 * l - m2;
    auto part = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, full)); };
    // Red and blue read the hue a third of a turn (85) either side of green's.
    return {part(channel_of(m1, m2, value.hue + full / 3)), part(channel_of(m1, m2, value.hue)),
        part(channel_of(m1, m2, value.hue - full / 3))};
}

color adjust_color_hls(color value, int lightness_percent, int saturation_percent)
{
    // Zero percents return the colour as it is, without the round trip through HLS.
    if (lightness_percent == 0 && saturation_percent == 0)
        return value;
    hls parts = rgb_to_hls(value);
    parts.lightness = moved(parts.lightness, lightness_percent);
    if (parts.saturation != 0)
        parts.saturation = moved(parts.saturation, saturation_percent);
    return hls_to_rgb(parts);
}

int nearest_palette_index(color value)
{
    int best = 0;
    long best_distance = -1;
    for (std::size_t i = 0; i < default_palette.size(); ++i) {
        const auto& entry = default_palette[i];
        const long dr = entry.red - value.red;
        const long dg = entry.green - value.green;
        const long db = entry.blue - value.blue;
        const long distance = dr * dr + dg * dg + db * db;
        // The -1 start takes the first entry, and the strict comparison keeps the earliest of
        // equal distances.
        if (best_distance < 0 || distance < best_distance) {
            best = static_cast<int>(i);
            best_distance = distance;
        }
    }
    return best;
}

}
