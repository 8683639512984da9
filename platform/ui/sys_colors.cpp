/*
 * Answers the program's system colour and metric questions from fixed data, and loads bitmap
 * resources recoloured to match. system_colors keeps thirteen numbered entries that are searched
 * linearly; set can change a value but cannot add a number. GetSystemMetrics answers three metrics
 * as constants. LoadSysColorBitmap reads a PNG and replaces four fixed greys with the table's
 * current button colours.
 */
#include "platform/ui/sys_colors.h"

#include "platform/ui/ui_host.h"

namespace platform::ui {

// The standard XP scheme's values of the colours this table keeps.
system_colors::system_colors()
    : entries_ {{
          {COLOR_WINDOW, gfx::color_from_colorref(0xFFFFFF)},
          {COLOR_MENUTEXT, gfx::color_from_colorref(0x000000)},
          {COLOR_WINDOWTEXT, gfx::color_from_colorref(0x000000)},
          {COLOR_APPWORKSPACE, gfx::color_from_colorref(0x808080)},
          {COLOR_HIGHLIGHT, gfx::color_from_colorref(0xC56A31)},
          {COLOR_HIGHLIGHTTEXT, gfx::color_from_colorref(0xFFFFFF)},
          {COLOR_BTNFACE, gfx::color_from_colorref(0xD8E9EC)},
          {COLOR_BTNSHADOW, gfx::color_from_colorref(0x99A8AC)},
          {COLOR_GRAYTEXT, gfx::color_from_colorref(0x99A8AC)},
          {COLOR_BTNTEXT, gfx::color_from_colorref(0x000000)},
          {COLOR_BTNHIGHLIGHT, gfx::color_from_colorref(0xFFFFFF)},
          {COLOR_3DDKSHADOW, gfx::color_from_colorref(0x646F71)},
          {COLOR_3DLIGHT, gfx::color_from_colorref(0xE2EFF1)},
      }}
{
}

// Only these three metrics are known; every other index answers 0.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CYBORDER:
        return 1;
    case SM_CXMENUCHECK:
        return 13;
    case SM_CYMENU:
        return 19;
    default:
        return 0;
    }
}

// This is a linear search of the thirteen entries; a number that is not kept gives a
// default-constructed colour.
gfx::color system_colors::GetSysColor(int index) const
{
    for (const auto& e : entries_) {
        if (e.index == index)
            return e.value;
    }
    return {};
}

// The table has a fixed size, so an unknown number changes nothing.
bool system_colors::set(int index, gfx::color value)
{
    for (auto& e : entries_) {
        if (e.index == index) {
            e.value = value;
            return true;
        }
    }
    return false;
}

std::optional<gfx::bitmap> LoadSysColorBitmap(const std::string& bitmap_folder, int id, const system_colors& colors)
{
    // For example, folder "res" and id 130 give "res/130.png".
    const std::string path = bitmap_folder + "/" + std::to_string(id) + ".png";
    auto picture = gfx::bitmap::load_png(path);
    if (!picture) {
        ui_trace("LoadSysColorBitmap() -- bitmap " + std::to_string(id) + " cannot be read from " + path + "\n");
        return std::nullopt;
    }
    // The four source colours are matched in the picture and replaced by the table's button text,
    // shadow, face and highlight colours.
    const gfx::color_replacement button_colors[] = {
        {{0x00, 0x00, 0x00}, colors.GetSysColor(COLOR_BTNTEXT)},
        {{0x80, 0x80, 0x80}, colors.GetSysColor(COLOR_BTNSHADOW)},
        {{0xC0, 0xC0, 0xC0}, colors.GetSysColor(COLOR_BTNFACE)},
        {{0xFF, 0xFF, 0xFF}, colors.GetSysColor(COLOR_BTNHIGHLIGHT)},
    };
    // The colours are read now, so a later set() does not change a picture that has already been
    // loaded.
    picture->replace_colors(button_colors);
    return picture;
}

}
