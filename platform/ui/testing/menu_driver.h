#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/popup_menu.h"

#include <memory>
#include <optional>

namespace platform::ui::testing {

// Plays a user's way through a frame's menus as a screen's backend runs them: opening a
// pop-up (with its window's whole life), resting the pointer on an item, choosing one,
// typing a letter, and painting items and windows into pictures.
class MenuDriver {
public:
    MenuDriver(MessageQueue& queue, window_id frame, const paint_resources& resources)
        : queue_(queue), frame_(frame), resources_(resources)
    {
    }

    // Opens the menu with its window at the screen point; the menu's position in its parent
    // menu and whether it is the system menu go to WM_INITMENUPOPUP.
    PopupMenu& open(MenuModel& menu, int x, int y, int index = 0, bool system_menu = false);
    // The sub-menu of the bar's item, opened below the point.
    PopupMenu& open_from_bar(MenuModel& bar, std::size_t position, int x, int y);
    PopupMenu& current() { return *open_; }
    void close() { open_.reset(); }

    void hover(std::optional<std::size_t> position) { open_->hover(position); }
    bool select(std::size_t position) { return open_->choose(position); }
    std::intptr_t type(char character) { return open_->type(character); }
    // The open window as the screen shows it.
    gfx::bitmap paint() { return open_->print(); }

    // The frame's WM_MEASUREITEM answer for the item.
    MEASUREITEMSTRUCT measure(MenuModel& menu, std::size_t position);
    // The frame's WM_DRAWITEM for the item, in the state, into the picture's rectangle.
    void draw(MenuModel& menu, std::size_t position, gfx::bitmap& picture, const rect& area, unsigned state);

private:
    MessageQueue& queue_;
    window_id frame_;
    const paint_resources& resources_;
    std::unique_ptr<PopupMenu> open_;
};

}
