// Draws the Symbol dialog's pictures (bitmap 272) once: each symbol's glyph in black, centred
// in its cell, on the magenta that the dialog's image list makes clear. Run through
// scripts/draw-symbol-pictures.

#include "editing/dialogs/symbol_dialog.h"
#include "platform/gfx/text_engine.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace platform::gfx;
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_symbol_pictures <272.png>\n");
        return 2;
    }
    constexpr int cell = editing::symbol_picture_width;
    const font_spec font {"Sans", 17, 400, false};
    const auto engine = make_system_text_engine();
    const auto metrics = engine->metrics(font);
    auto strip = bitmap::blank(editing::symbol_count * cell, cell);
    {
        bitmap::pixel_access pixels(strip);
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                pixels.set(x, y, editing::symbol_picture_mask);
    }
    for (int item = 0; item < editing::symbol_count; ++item) {
        const auto text = editing::symbol_text(item);
        const int left = item * cell;
        const int x = left + (cell - engine->width(font, text)) / 2;
        const int y = (cell - metrics.height) / 2;
        engine->draw(strip, {left, 0, left + cell, cell}, font, x, y, text, color {0, 0, 0});
    }
    if (!strip.save_png(argv[1])) {
        std::fprintf(stderr, "draw_symbol_pictures: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
