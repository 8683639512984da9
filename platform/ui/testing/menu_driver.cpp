/*
 * Plays menu actions against a frame for tests. open builds a PopupMenu for the menu and opens it,
 * replacing any pop-up opened before. measure and draw fill the owner-draw request structures from
 * the menu item and send them to the frame as WM_MEASUREITEM and WM_DRAWITEM, with the request's
 * address as the message's lParam.
 */
#include "platform/ui/testing/menu_driver.h"

#include "platform/ui/messages.h"

namespace platform::ui::testing {

PopupMenu& MenuDriver::open(MenuModel& menu, int x, int y, int index, bool system_menu)
{
    // The previous pop-up is released first, so its destructor runs before the new one is built.
    open_.reset();
    open_ = std::make_unique<PopupMenu>(queue_, frame_, menu, resources_);
    open_->open(x, y, index, system_menu);
    return *open_;
}

PopupMenu& MenuDriver::open_from_bar(MenuModel& bar, std::size_t position, int x, int y)
{
    // The bar item has to hold a sub-menu, because it is dereferenced without a check; its bar
    // position becomes the pop-up's index.
    return open(*bar.at(position).submenu, x, y, static_cast<int>(position));
}

MEASUREITEMSTRUCT MenuDriver::measure(MenuModel& menu, std::size_t position)
{
    MEASUREITEMSTRUCT request;
    request.menu = &menu;
    request.position = position;
    request.itemID = menu.at(position).id;
    request.itemData = menu.at(position).data;
    request.resources = &resources_;
    // The request lives on this stack frame, and the frame's handler fills its answer in during
    // the send; the filled copy is then returned.
    queue_.send(frame_, WM_MEASUREITEM, 0, reinterpret_cast<std::intptr_t>(&request));
    return request;
}

void MenuDriver::draw(MenuModel& menu, std::size_t position, gfx::bitmap& picture, const rect& area, unsigned state)
{
    DRAWITEMSTRUCT request;
    request.menu = &menu;
    request.position = position;
    request.itemID = menu.at(position).id;
    request.itemData = menu.at(position).data;
    request.itemState = state;
    request.rcItem = area;
    request.picture = &picture;
    request.resources = &resources_;
    // The picture and resources are passed by address, so they need to outlive only this send.
    queue_.send(frame_, WM_DRAWITEM, 0, reinterpret_cast<std::intptr_t>(&request));
}

}
