/*
 * Paints the frame of an XP-style menu window and, before XP, its own drop shadow. adjust_position
 * grows the window by the shadow band and records its origin; OnNcPaint and OnPrint paint the
 * frame through paint_frame, which may join the top edge to the opened item, and then the shadow
 * with draw_drop_shadow, which reads pixels from a source canvas and writes them darkened into a
 * target.
 */
#include "widgets/menu_window_xp.h"

#include "platform/ui/windows_version.h"
#include "widgets/colors.h"
#include "widgets/image_drawing.h"
#include "widgets/menu_xp.h"

#include <algorithm>

namespace widgets {

using namespace platform::ui;

namespace {

// The shadow's width on the bottom and right.
constexpr int shadow_band = 4;

void shade_pixel(const Canvas& source, Canvas& target, int x, int y, int factor)
{
    // Pixels the source cannot give are left as they are.
    if (x < 0 || y < 0)
        return;
    if (auto value = source.get_pixel(x, y))
        target.set_pixel(x, y, shade(*value, factor));
}

}

void draw_drop_shadow(const Canvas& source, Canvas& target, int width, int height)
{
    // The bottom band, its ends rounded at the bottom left and bottom right.
    for (int x = 0; x <= width - 2; ++x) {
        // With width 20, columns x 12, 13 and 14 shade depths 0-3, 0-2 and only 1, and from x 15
        // nothing, rounding the bottom right; the first two columns skip depths 0 and 1 to round
        // the bottom left.
        const int first = x < 2 ? 2 - x : (x > width - 7 ? x - width + 7 : 0);
        const int last = x > width - 8 ? width - x - 4 : 4;
        for (int k = first; k < last; ++k)
            shade_pixel(source, target, x + 4, height - 1 - k, shadow_factor(x, k));
    }
    // The right band, its end rounded at the top right.
    for (int k = 0; k < shadow_band; ++k) {
        const int lift = k == 0 ? 2 : 1;
        // The outer columns start two and one rows lower to round the top; with height 30, column
        // k 0 covers rows 6 to 27.
        for (int i = std::max(2 - k, 0); i < height - lift - k - 4; ++i)
            shade_pixel(source, target, width - 1 - k, 4 + i, shadow_factor(i, k));
    }
}

void CWndMenuXP::paint_frame(Canvas& canvas, int width, int height, bool join) const
{
    // Before XP the window also holds its own shadow, so the frame ring is a band smaller in each
    // direction.
    const bool own_shadow = menus_.version() < windows_xp;
    const color face = canvas.sys_color(COLOR_BTNFACE);
    rect ring {0, 0, own_shadow ? width - shadow_band : width, own_shadow ? height - shadow_band : height};
    // No brush, so Rectangle draws outlines only.
    scoped_brush hollow(canvas, std::nullopt);
    {
        scoped_pen outer(canvas, canvas.sys_color(COLOR_3DDKSHADOW));
        canvas.Rectangle(ring);
    }
    scoped_pen inner(canvas, adjust_color_hls(face, 75, 0));
    for (int i = 0; i < 2; ++i) {
        ring = {ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
        canvas.Rectangle(ring);
    }
    const rect& opened = menus_.opened_item_rect();
    // Only when the opened item's bottom is one below the window's top, which adjust_position's
    // one-pixel lift gives, is the top edge under the item overdrawn in a lighter line, joining
    // menu and item.
    if (join && opened.width() > 0 && opened.height() > 0 && opened.bottom == y_ + 1) {
        scoped_pen line(canvas, adjust_color_hls(face, 20, 0));
        canvas.line({opened.left - x_ - 3, 0}, {opened.right - x_ - 5, 0});
    }
}

bool CWndMenuXP::OnNcPaint(Canvas& canvas, const rect& screen)
{
    x_ = screen.left;
    y_ = screen.top;
    const rect whole {0, 0, screen.width(), screen.height()};
    // Unchanged size paints nothing and answers false.
    if (whole == last_painted_)
        return false;
    last_painted_ = whole;
    paint_frame(canvas, whole.right, whole.bottom, true);
    if (menus_.version() < windows_xp)
        draw_drop_shadow(canvas, canvas, whole.right, whole.bottom);
    return true;
}

void CWndMenuXP::OnPrint(Canvas& canvas, int width, int height, bool items_painted)
{
    // Recorded so a later OnNcPaint of the same size paints nothing again.
    last_painted_ = {0, 0, width, height};
    paint_frame(canvas, width, height, items_painted);
    if (menus_.version() >= windows_xp)
        return;
    if (!background_) {
        // Nothing was captured: the shadow darkens what the target holds.
        draw_drop_shadow(canvas, canvas, width, height);
        return;
    }
    auto& captured = *background_;
    Canvas source(captured, canvas.resources());
    // The captured background goes into the three corners the rounding leaves out, and the shadow
    // is shaded from the capture, not from the menu's own pixels.
    canvas.blit({0, height - 4, 8, height}, source, {0, height - 4});
    canvas.blit({width - 4, height - 4, width, height}, source, {width - 4, height - 4});
    canvas.blit({width - 4, 0, width, 8}, source, {width - 4, 0});
    draw_drop_shadow(source, canvas, width, height);
}

void CWndMenuXP::adjust_position(int& x, int& y, int& width, int& height)
{
    if (menus_.version() < windows_xp) {
        width += shadow_band;
        height += shadow_band;
    }
    // Up one pixel, which paint_frame's join test relies on.
    y -= 1;
    x_ = x;
    y_ = y;
}

}
