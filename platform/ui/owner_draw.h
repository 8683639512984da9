#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/text_engine.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sys_colors.h"

#include <functional>
#include <optional>

namespace platform::ui {

// State bits of an owner-drawn item, with the platform's numbers. A push button's pushed
// state is ODS_SELECTED, as the platform reports it.
inline constexpr unsigned ODS_SELECTED = 0x0001;
inline constexpr unsigned ODS_GRAYED = 0x0002;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_CHECKED = 0x0008;
inline constexpr unsigned ODS_FOCUS = 0x0010;
inline constexpr unsigned ODS_HOTLIGHT = 0x0040;
inline constexpr unsigned ODS_INACTIVE = 0x0080;
inline constexpr unsigned ODS_NOACCEL = 0x0100;
inline constexpr unsigned ODS_COMBOBOXEDIT = 0x1000; // the combo box's selection field

// What a backend lends to the owners that paint: the text engine, the colour table in force
// and the program's bitmap resources.
struct paint_resources {
    const gfx::text_engine& text;
    const system_colors& colors;
    // A bitmap resource by id; none when it is missing or unreadable.
    std::function<std::optional<gfx::bitmap>(int id)> bitmap {};
};

// One item to paint: -1 is a combo box's empty selection field. `area` is in the picture's
// coordinates.
struct draw_item {
    int control = 0;
    int item = -1;
    rect area;
    unsigned state = 0;
};

// One item to measure, in pixels; the owner sets the size. A menu item is then made wider
// by the menu's check-mark column (GetSystemMetrics(SM_CXMENUCHECK)), as the platform makes it.
struct measure_item {
    int control = 0;
    int item = -1;
    int width = 0;
    int height = 0;
};

class MenuModel;

// Control types of owner-drawn items.
inline constexpr unsigned ODT_MENU = 1;

// WM_MEASUREITEM's request for an owner-drawn menu item: the menu and the item's position
// there (so items of sub-menus are found), its command id and data; the owner sets the size,
// measuring with the resources given.
struct MEASUREITEMSTRUCT {
    unsigned CtlType = ODT_MENU;
    MenuModel* menu = nullptr;
    std::size_t position = 0;
    int itemID = 0;
    std::uint32_t itemData = 0;
    int itemWidth = 0;
    int itemHeight = 0;
    const paint_resources* resources = nullptr;
};

// WM_DRAWITEM's request for an owner-drawn menu item: as above, with its state (ODS_), its
// rectangle in the picture's coordinates and the picture to paint into.
struct DRAWITEMSTRUCT {
    unsigned CtlType = ODT_MENU;
    MenuModel* menu = nullptr;
    std::size_t position = 0;
    int itemID = 0;
    std::uint32_t itemData = 0;
    unsigned itemState = 0;
    rect rcItem;
    gfx::bitmap* picture = nullptr;
    const paint_resources* resources = nullptr;
    // Where the picture's top left corner is on the screen, when a screen shows it; none:
    // at the frame's client area's corner.
    std::optional<std::pair<int, int>> screen_origin;
};

// The owner's painting of an owner-drawn control or menu (the template's `ownerdraw`). A
// backend calls these before and while it shows the control; a host without a screen calls
// neither, only tests do.
struct owner_draw {
    std::function<void(const paint_resources&, measure_item&)> measure;
    std::function<void(gfx::bitmap& picture, const paint_resources&, const draw_item&)> draw;
    explicit operator bool() const { return measure || draw; }
};

}
