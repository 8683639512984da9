#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/owner_draw.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform::ui {

// How a pop-up stands to what opened it: at a point (a context menu), right of a menu
// (a sub-menu beside its item) or below a menu bar's item.
enum class popup_side { point, right_of, below };

// Where a pop-up of the wanted place goes on the screen: where it was wanted when it fits;
// else on the other side of what opened it (`anchor`: left of the menu it came from, above
// the bar item or the point) when it fits there; else moved in from the screen's edge.
rect fit_popup(const rect& wanted, const rect& screen, const rect& anchor, popup_side side);

// An open pop-up menu as the platform runs it for a frame: WM_INITMENUPOPUP to the frame,
// the items measured (owner-drawn ones by the frame's WM_MEASUREITEM, by menu and
// position), a window of the class "#32768" owned by the frame living through the
// messages of a pop-up menu's window (creation, preparation, position change, non-client
// size, background, show, non-client paint, print, hide, destruction), owner-drawn items
// painted by the frame's WM_DRAWITEM, typed letters to the frame's WM_MENUCHAR and the
// chosen item's command to its WM_COMMAND. A screen's backend shows the window's picture;
// without a screen nothing opens one.
class PopupMenu {
public:
    static constexpr int border = 3; // the window's non-client border on each side
    static constexpr std::string_view window_class = "#32768";
    // An item with a sub-menu shows the platform's arrow, its left column this far from the
    // item's right edge, in the menu's text colour (grey when disabled).
    static constexpr int submenu_arrow_inset = 12;

    PopupMenu(MessageQueue& queue, window_id frame, MenuModel& menu, const paint_resources& resources);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Opens the menu with its window's top left corner at the screen point, or where it fits
    // on the queue's screen beside `anchor` (fit_popup): `index` is its position in its parent
    // menu, `system_menu` marks the window menu.
    void open(int x, int y, int index = 0, bool system_menu = false,
        popup_side side = popup_side::point, std::optional<rect> anchor = std::nullopt);
    // Hides and destroys the window.
    void close();
    bool is_open() const { return window_ != 0; }
    window_id window() const { return window_; }
    MenuModel& menu() const { return menu_; }

    // The items' rectangles in the window's client area, measured at opening.
    const std::vector<rect>& item_places() const { return places_; }
    // The client area's offset in the window and its size.
    rect client_area() const { return client_; }

    // The hot item (selected with ODS_SELECTED); none for no item.
    void hover(std::optional<std::size_t> position) { hot_ = position; }
    // The window's picture as the screen shows it: the non-client paint first, then the
    // items printed (WM_PRINT) over a copy of it.
    gfx::bitmap print();
    // WM_PRINT's own painting: the owner-drawn items over the client area.
    void paint_items(gfx::bitmap& picture);
    // WM_MENUCHAR's answer for the typed character.
    std::intptr_t type(char character);
    // The item's command to the frame (WM_COMMAND), then closes; false for a separator,
    // a disabled item or a sub-menu holder.
    bool choose(std::size_t position);
    // Whether choosing the item would run a command.
    bool can_choose(std::size_t position) const;

private:
    std::intptr_t window_proc(const message& received);
    void measure();

    MessageQueue& queue_;
    window_id frame_;
    MenuModel& menu_;
    const paint_resources& resources_;
    window_id window_ = 0;
    std::vector<rect> places_;
    rect client_;
    int width_ = 0;
    int height_ = 0;
    std::optional<std::size_t> hot_;
    bool system_menu_ = false;
};

}
