#pragma once

// Pictures of the screen held against reference pictures, with a tolerance for what
// differs between runs of the same look (antialiased edges).

#include "platform/gfx/bitmap.h"

#include <optional>
#include <string>

namespace platform::ui::gtk::testing {

struct picture_difference {
    bool same_size = false;
    double differing = 1.0; // the share of pixels off by more than the tolerance in a channel
};

picture_difference compare_pictures(const gfx::bitmap& actual, const gfx::bitmap& reference, int tolerance);

// Held against the reference PNG: within ±8 per channel on all but 0.5 % of the pixels.
// With TALVERIN_UPDATE_SCREENS=1 the picture becomes the reference instead. What differs,
// or nothing; the picture is left beside the reference as "<name>.actual.png" when it differs.
std::optional<std::string> check_picture(const gfx::bitmap& picture, const std::string& reference);

}
