#pragma once

#include "platform/gfx/text_engine.h"
#include "platform/text/code_points.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/sys_colors.h"

#include <algorithm>
#include <map>
#include <optional>

namespace widgets::testing {

// A font of fixed metrics, so widths are exact on any machine: every character is 6 pixels
// wide (7 in bold), lines are 13 high with the baseline at 10. A character other than a
// blank is painted as a solid block over rows 3 to 9 of its cell, one pixel in from each side.
class fixed_text_engine final : public platform::gfx::text_engine {
public:
    static constexpr int height = 13;
    static constexpr int ascent = 10;
    static int advance(const platform::gfx::font_spec& font) { return font.weight >= 600 ? 7 : 6; }

    platform::gfx::text_metrics metrics(const platform::gfx::font_spec& font) const override
    {
        return {height, ascent, height - ascent, advance(font)};
    }
    int width(const platform::gfx::font_spec& font, std::string_view text) const override
    {
        return static_cast<int>(platform::text::code_points(text).size()) * advance(font);
    }
    void draw(platform::gfx::bitmap& target, const platform::gfx::pixel_box& clip, const platform::gfx::font_spec& font,
        int x, int y, std::string_view text, platform::gfx::color ink) const override
    {
        platform::gfx::bitmap::pixel_access pixels(target);
        const int step = advance(font);
        for (char32_t code : platform::text::code_points(text)) {
            if (code != U' ') {
                for (int py = std::max(y + 3, clip.top); py < std::min(y + ascent, clip.bottom); ++py)
                    for (int px = std::max(x + 1, clip.left); px < std::min(x + step - 1, clip.right); ++px)
                        pixels.set(px, py, ink);
            }
            x += step;
        }
    }
};

// What the painters get in tests: the fixed font, the standard colour table and bitmaps
// by id.
struct test_resources {
    fixed_text_engine text;
    platform::ui::system_colors colors;
    std::map<int, platform::gfx::bitmap> bitmaps;
    platform::ui::paint_resources resources {text, colors, [this](int id) -> std::optional<platform::gfx::bitmap> {
        auto found = bitmaps.find(id);
        if (found == bitmaps.end())
            return std::nullopt;
        auto copy = platform::gfx::bitmap::blank(found->second.width(), found->second.height());
        copy.paint(found->second, 0, 0);
        return copy;
    }};

    test_resources() = default;
    test_resources(const test_resources&) = delete;
    test_resources& operator=(const test_resources&) = delete;
};

}
