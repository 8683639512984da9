/*
 * Converts dialog-unit places into pixel placements from a font's base units, a horizontal unit
 * being a quarter of the base width and a vertical unit an eighth of the base height.
 */
#include "platform/ui/dialog_units.h"

namespace platform::ui {

namespace {

// value·numerator/denominator rounded to the nearest, halves away from zero.
int scaled(int value, int numerator, int denominator)
{
    // Multiplies in long long so value times numerator cannot overflow int before the division.
    // Example: 7 units at base 6 over 4 is 42/4 = 10.5, and (42+2)/4 gives 11; -7 gives -11.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

}

int horizontal_pixels(int units, dialog_base_units base) { return scaled(units, base.x, 4); }

int vertical_pixels(int units, dialog_base_units base) { return scaled(units, base.y, 8); }

placement to_pixels(const unit_rect& place, dialog_base_units base)
{
    return {horizontal_pixels(place.x, base), vertical_pixels(place.y, base), horizontal_pixels(place.width, base),
        vertical_pixels(place.height, base)};
}

dialog_base_units base_units_from(int letters_width, int font_height)
{
    // Rounds the average width: letters measuring 338 pixels give (338+26)/52 = 7.
    return {scaled(letters_width, 1, 52), font_height};
}

}
