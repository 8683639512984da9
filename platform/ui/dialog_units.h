#pragma once

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace platform::ui {

// The dialog font's base units in pixels: its average character width (the width of
// "A".."Z" and "a".."z" over 52) and its height (ascent plus descent).
struct dialog_base_units {
    int x = 0;
    int y = 0;
    bool operator==(const dialog_base_units&) const = default;
};

// Dialog units to pixels, rounded to the nearest as the platform's MulDiv does: x·bx/4,
// y·by/8.
int horizontal_pixels(int units, dialog_base_units base);
int vertical_pixels(int units, dialog_base_units base);
placement to_pixels(const unit_rect& place, dialog_base_units base);

// The base units from a measured width of the 52 letters and the font's height.
dialog_base_units base_units_from(int letters_width, int font_height);

}
