#pragma once

#include "platform/gfx/bitmap.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::gfx {

// A font as the painters ask for it: a face, the height of a line's cell in pixels, the
// weight (400 normal, 700 bold) and the slant.
struct font_spec {
    std::string face = "Sans";
    int height = 13;
    int weight = 400;
    bool italic = false;
    bool operator==(const font_spec&) const = default;
};

// The program's default interface font (the platform's DEFAULT_GUI_FONT): a sans face with
// 13-pixel lines.
font_spec default_gui_font();

struct text_metrics {
    int height = 0;  // ascent + descent: one line's cell
    int ascent = 0;  // from the cell's top to the baseline
    int descent = 0;
    int average_width = 0;
    bool operator==(const text_metrics&) const = default;
};

// A rectangle of a picture's pixels that painting stays inside: left and top included,
// right and bottom not.
struct pixel_box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Measures and paints single lines of UTF-8 text. Painting sets whole pixels only (no
// antialiasing), so a probe of a pixel reads exactly the colour given. Used on one thread.
class text_engine {
public:
    virtual ~text_engine() = default;
    virtual text_metrics metrics(const font_spec& font) const = 0;
    // The advance of the line in pixels.
    virtual int width(const font_spec& font, std::string_view text) const = 0;
    // Paints the line with its cell's top left corner at (x, y), inside the clip (which the
    // caller keeps inside the picture).
    virtual void draw(bitmap& target, const pixel_box& clip, const font_spec& font, int x, int y, std::string_view text,
        color ink) const = 0;
};

// Text through the system's fonts: the face fontconfig picks, its hinted glyphs rendered
// in one bit per pixel by FreeType. A face that cannot be loaded measures and paints as
// nothing.
std::unique_ptr<text_engine> make_system_text_engine();

}
