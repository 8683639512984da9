#pragma once

#include "platform/gfx/bitmap.h"

#include <array>
#include <optional>
#include <string>

namespace platform::ui {

// The platform's numbers of the system colours that windows, menus, buttons and toolbars
// are drawn in.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
// The three-dimensional names of the button colours.
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;

// System metrics by the platform's numbers; GetSystemMetrics answers 0 for one it does not keep.
inline constexpr int SM_CYBORDER = 6; // the height of a window border: 1 pixel
inline constexpr int SM_CYMENU = 15;  // the height of a menu bar's row: 19 pixels
// The width of a menu's check-mark column, 13 pixels, which the platform adds to the width
// an owner-drawn menu item measures.
inline constexpr int SM_CXMENUCHECK = 71;
int GetSystemMetrics(int index);

// The colour table the program's controls are drawn with, by system colour number. It
// starts as the platform's standard XP scheme; a host may change entries.
class system_colors {
public:
    system_colors();
    // The colour of a number this table keeps; black for any other, as the platform answers.
    gfx::color GetSysColor(int index) const;
    // False, and nothing changed, for a number this table does not keep.
    bool set(int index, gfx::color value);

private:
    struct entry {
        int index;
        gfx::color value;
    };
    std::array<entry, 13> entries_;
};

// The bitmap resource `id` (`<bitmap_folder>/<id>.png`) with its button colours in the
// table's: black becomes the button text colour, dark grey (128,128,128) the shadow,
// light grey (192,192,192) the face and white the highlight. A missing or unreadable
// bitmap gives an empty picture and a line to the dialog layer's trace.
std::optional<gfx::bitmap> LoadSysColorBitmap(const std::string& bitmap_folder, int id, const system_colors& colors);

}
