#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/message_queue.h"
#include "widgets/canvas.h"

#include <optional>

namespace widgets {

class CMenuXP;

// Shades the bottom and right 4-pixel bands of a window W x H (the band below the window
// and right of it, with rounded ends): each pixel read from the source, darkened by its
// depth in the band and written to the same place of the target. Pixels outside either
// canvas are skipped.
void draw_drop_shadow(const Canvas& source, Canvas& target, int width, int height);

// A subclassed pop-up menu window: its border in the menu colours and, before XP, the drop
// shadow over the background captured before it showed.
class CWndMenuXP {
public:
    static constexpr int no_position = -65535;

    CWndMenuXP(const CMenuXP& menus, platform::ui::window_id window) : menus_(menus), window_(window) { }

    platform::ui::window_id window() const { return window_; }
    int x() const { return x_; }
    int y() const { return y_; }
    const rect& last_painted() const { return last_painted_; }
    const std::optional<platform::gfx::bitmap>& background() const { return background_; }

    // WM_NCPAINT on the window's picture, the window at `screen` (its screen rectangle):
    // false when the same rectangle was painted last, and nothing is painted.
    bool OnNcPaint(Canvas& canvas, const rect& screen);
    // WM_PRINT into the canvas, the window `width` x `height`, always painted.
    void OnPrint(Canvas& canvas, int width, int height, bool items_painted);
    // WM_WINDOWPOSCHANGING: before XP the size grows by the shadow band; the top moves up a
    // pixel; the place is recorded.
    void adjust_position(int& x, int& y, int& width, int& height);
    // WM_NCCALCSIZE's answer: the client area's size.
    void set_client_size(int width, int height)
    {
        client_width_ = width;
        client_height_ = height;
    }
    // The screen rectangle under the window and its shadow, from the recorded position.
    rect capture_area() const { return {x_, y_, x_ + client_width_ + 10, y_ + client_height_ + 10}; }
    // WM_ERASEBKGND before the window shows: the screen under capture_area().
    void capture_background(std::optional<platform::gfx::bitmap> screen) { background_ = std::move(screen); }

private:
    // The three outlines and the join under the opened menu-bar item.
    void paint_frame(Canvas& canvas, int width, int height, bool join) const;

    const CMenuXP& menus_;
    platform::ui::window_id window_;
    rect last_painted_;
    int x_ = no_position;
    int y_ = no_position;
    int client_width_ = 0;
    int client_height_ = 0;
    std::optional<platform::gfx::bitmap> background_;
};

}
