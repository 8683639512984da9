/*
 * Lays out, places, shows and paints a pop-up menu as a topmost popup window owned by the frame,
 * asking the frame to measure and draw owner-drawn items through WM_MEASUREITEM and WM_DRAWITEM.
 * open() sends WM_INITMENUPOPUP before measuring, so items the frame changes then are the ones
 * measured. It then fits the box to the screen, creates the window and sends the preparation
 * messages in order. The client rectangle that WM_NCCALCSIZE yields is what paint_items offsets
 * every item place by. print() copies the window's canvas and has window_proc paint the
 * owner-drawn items over the copy, while close() returns at once when no window is open and also
 * runs on destruction.
 */
#include "platform/ui/popup_menu.h"

#include "platform/ui/messages.h"

#include <algorithm>
#include <utility>

namespace platform::ui {

namespace {

// The plain (not owner-drawn) items' sizes: the text with room for the check column and a
// margin, a separator 8 pixels high.
constexpr int plain_item_margin = 30;
constexpr int plain_separator_height = 8;

// The platform draws a sub-menu's arrow itself once the owner has painted the item: a solid
// triangle pointing right, 4 pixels wide and 7 high, its point 9 pixels from the item's right.
void paint_submenu_arrow(gfx::bitmap& picture, const rect& item, gfx::color ink)
{
    // Column c covers rows middle-3+c through middle+3-c, so 7, 5, 3, then 1 pixel: the point is
    // at left+3. Pixels outside the picture are skipped.
    const int middle = (item.top + item.bottom) / 2;
    const int left = item.right - PopupMenu::submenu_arrow_inset;
    gfx::bitmap::pixel_access pixels(picture);
    for (int column = 0; column < 4; ++column) {
        for (int y = middle - 3 + column; y <= middle + 3 - column; ++y) {
            if (left + column >= 0 && left + column < picture.width() && y >= 0 && y < picture.height())
                pixels.set(left + column, y, ink);
        }
    }
}

}

PopupMenu::PopupMenu(MessageQueue& queue, window_id frame, MenuModel& menu, const paint_resources& resources)
    : queue_(queue), frame_(frame), menu_(menu), resources_(resources)
{
}

PopupMenu::~PopupMenu() { close(); }

void PopupMenu::measure()
{
    // Places are rebuilt on each call, one per item, stacked from 0 in client coordinates.
    places_.clear();
    int top = 0;
    int widest = 0;
    std::vector<int> heights;
    for (std::size_t i = 0; i < menu_.count(); ++i) {
        const MenuItem& item = menu_.items()[i];
        int width = 0;
        int height = 0;
        if (item.owner_drawn) {
            MEASUREITEMSTRUCT request;
            request.menu = &menu_;
            request.position = i;
            request.itemID = item.id;
            request.itemData = item.data;
            request.resources = &resources_;
            queue_.send(frame_, WM_MEASUREITEM, 0, reinterpret_cast<std::intptr_t>(&request));
            // The owner's width grows by the check-mark column; the height is taken as given.
            width = request.itemWidth + GetSystemMetrics(SM_CXMENUCHECK);
            height = request.itemHeight;
        } else if (item.separator()) {
            height = plain_separator_height;
        } else {
            const auto font = gfx::default_gui_font();
            width = resources_.text.width(font, item.text) + plain_item_margin;
            // Text height plus 6 pixels of padding.
            height = resources_.text.metrics(font).height + 6;
        }
        widest = std::max(widest, width);
        places_.push_back({0, top, 0, top + height});
        top += height;
    }
    // All items share the widest item's width, so every place reaches the same right edge.
    for (auto& place : places_)
        place.right = widest;
    // The window adds a border on each side around the items, which WM_NCCALCSIZE takes away
    // again.
    width_ = widest + 2 * border;
    height_ = top + 2 * border;
}

// Example: wanted {900,100,1100,300}, screen 1024x768, anchor.left 880. 1100 > 1024, so the menu
// flips to 680, left of the anchor, unless side is below; then it is pushed to min(900, 1024-200)
// = 824.
rect fit_popup(const rect& wanted, const rect& screen, const rect& anchor, popup_side side)
{
    const int width = wanted.width();
    const int height = wanted.height();
    // Moved in from the far edge, never past the near one.
    const auto pushed = [](int start, int size, int low, int high) { return std::max(low, std::min(start, high - size)); };
    int x = wanted.left;
    if (x + width > screen.right) {
        const int flipped = anchor.left - width;
        x = side != popup_side::below && flipped >= screen.left ? flipped : pushed(x, width, screen.left, screen.right);
    }
    // Keeps the left edge on screen even when the menu is wider than the screen.
    x = std::max(x, screen.left);
    int y = wanted.top;
    if (y + height > screen.bottom) {
        const int flipped = anchor.top - height;
        y = side != popup_side::right_of && flipped >= screen.top ? flipped : pushed(y, height, screen.top, screen.bottom);
    }
    y = std::max(y, screen.top);
    return {x, y, x + width, y + height};
}

void PopupMenu::open(int x, int y, int index, bool system_menu, popup_side side, std::optional<rect> anchor)
{
    close();
    system_menu_ = system_menu;
    // lParam: the position in its low 16 bits, and bit 16 set for the system menu.
    queue_.send(frame_, WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(&menu_),
        static_cast<std::intptr_t>((index & 0xFFFF) | (system_menu ? 0x10000 : 0)));
    measure();
    // Without an anchor the menu goes exactly where asked, even off screen.
    if (anchor) {
        const rect fitted = fit_popup({x, y, x + width_, y + height_}, queue_.screen(), *anchor, side);
        x = fitted.left;
        y = fitted.top;
    }

    window_options options;
    options.owner = frame_;
    options.popup = true;
    options.topmost = true;
    options.class_name = std::string(window_class);
    options.bounds = {x, y, x + width_, y + height_};
    options.handler = [this](const message& received) { return window_proc(received); };
    window_ = queue_.create_window(std::move(options));
    // Creation failed (WM_CREATE answered -1): window_ stays 0 and nothing more is sent.
    if (window_ == 0)
        return;
    queue_.send(window_, MN_PREPAREWINDOW);

    // The handler may change the proposed place and size; the window is moved to whatever it
    // leaves.
    WINDOWPOS place {x, y, width_, height_};
    queue_.send(window_, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<std::intptr_t>(&place));
    queue_.move_window(window_, {place.x, place.y, place.x + place.cx, place.y + place.cy});
    // Starts as the whole window in its own coordinates; window_proc shrinks it by the border.
    rect area {0, 0, place.cx, place.cy};
    queue_.send(window_, WM_NCCALCSIZE, 0, reinterpret_cast<std::intptr_t>(&area));
    client_ = area;
    queue_.send(window_, WM_ERASEBKGND);
    queue_.send(window_, WM_SHOWWINDOW, 1);
    queue_.show_window(window_, true);
    queue_.send(window_, WM_NCPAINT, 1, reinterpret_cast<std::intptr_t>(&resources_));
}

void PopupMenu::close()
{
    if (window_ == 0)
        return;
    // window_ is cleared before any message is sent, so a close() reached from a handler during
    // these sends returns early.
    const window_id closing = std::exchange(window_, 0);
    queue_.send(closing, WM_SHOWWINDOW, 0);
    // The WM_SHOWWINDOW handler may already have destroyed the window.
    if (queue_.is_window(closing))
        queue_.show_window(closing, false);
    queue_.destroy_window(closing);
}

std::intptr_t PopupMenu::window_proc(const message& received)
{
    // Any message other than these two answers 0.
    switch (received.id) {
    case WM_NCCALCSIZE:
        if (auto* area = reinterpret_cast<rect*>(received.lparam))
            *area = {area->left + border, area->top + border, area->right - border, area->bottom - border};
        return 0;
    case WM_PRINT:
        if (auto* picture = reinterpret_cast<gfx::bitmap*>(received.wparam))
            paint_items(*picture);
        return 0;
    default:
        return 0;
    }
}

void PopupMenu::paint_items(gfx::bitmap& picture)
{
    // Only owner-drawn items are painted here; plain items keep what the canvas already holds.
    for (std::size_t i = 0; i < places_.size(); ++i) {
        const MenuItem& item = menu_.items()[i];
        if (!item.owner_drawn)
            continue;
        DRAWITEMSTRUCT request;
        request.menu = &menu_;
        request.position = i;
        request.itemID = item.id;
        request.itemData = item.data;
        // The hot item is reported as ODS_SELECTED; a disabled item is both grayed and disabled.
        request.itemState = (hot_ == i ? ODS_SELECTED : 0) | (item.enabled ? 0 : ODS_GRAYED | ODS_DISABLED)
            | (item.checked ? ODS_CHECKED : 0);
        const rect& place = places_[i];
        request.rcItem = {place.left + client_.left, place.top + client_.top, place.right + client_.left,
            place.bottom + client_.top};
        request.picture = &picture;
        request.resources = &resources_;
        queue_.send(frame_, WM_DRAWITEM, 0, reinterpret_cast<std::intptr_t>(&request));
        // The arrow is drawn after the owner's painting, so it stays on top, in gray when the item
        // is disabled.
        if (item.submenu)
            paint_submenu_arrow(picture, request.rcItem,
                resources_.colors.GetSysColor(item.enabled ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
    }
}

gfx::bitmap PopupMenu::print()
{
    // With no window open, a 1x1 blank picture.
    if (window_ == 0)
        return gfx::bitmap::blank(1, 1);
    const auto& painted = queue_.canvas(window_);
    // Painting into a copy leaves the window's canvas unchanged by WM_PRINT.
    auto picture = gfx::bitmap::blank(painted.width(), painted.height());
    picture.paint(painted, 0, 0);
    queue_.send(window_, WM_PRINT, reinterpret_cast<std::uintptr_t>(&picture), reinterpret_cast<std::intptr_t>(&resources_));
    return picture;
}

std::intptr_t PopupMenu::type(char character)
{
    const unsigned flags = MF_POPUP | (system_menu_ ? MF_SYSMENU : 0);
    // The character goes through unsigned char so that values above 127 stay in the low byte; the
    // frame's answer is returned unchanged.
    return queue_.send(frame_, WM_MENUCHAR, static_cast<unsigned char>(character) | (flags << 16),
        reinterpret_cast<std::intptr_t>(&menu_));
}

bool PopupMenu::can_choose(std::size_t position) const
{
    if (position >= menu_.count())
        return false;
    const MenuItem& item = menu_.items()[position];
    // Separators, disabled items and items that open a sub-menu cannot be chosen.
    return !item.separator() && item.enabled && !item.submenu;
}

bool PopupMenu::choose(std::size_t position)
{
    if (!can_choose(position))
        return false;
    const int command = menu_.items()[position].id;
    // The menu closes before WM_COMMAND, so the frame's handler already finds it closed.
    close();
    queue_.send(frame_, WM_COMMAND, static_cast<std::uintptr_t>(command));
    return true;
}

}
