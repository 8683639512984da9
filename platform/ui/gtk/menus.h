#pragma once

// Menus of the model as the toolkit's menus: built from a MenuModel, each submenu built
// afresh from its model when it opens (after the model's owner updated it), items chosen
// handed on by command id.

#include "platform/ui/menu_model.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>

namespace platform::ui::gtk {

struct menu_callbacks {
    std::function<void(int command)> chosen;
    // A submenu is about to open: its owner updates the model (enabled, checked, texts,
    // inserted items) before it is built.
    std::function<void(MenuModel& menu)> opening;
    // An item is highlighted: its command (0 for a sub-menu's item).
    std::function<void(int command)> selected;
};

// Adds the model's items to the shell (a menu bar or a menu).
void fill_menu_shell(GtkMenuShell* shell, const std::shared_ptr<MenuModel>& model,
    const std::shared_ptr<menu_callbacks>& callbacks);

// The shortcuts the menu's items show, as accelerators of the group: each calls `chosen`
// with its command.
void connect_accelerators(GtkAccelGroup* group, const MenuModel& menu, const std::function<void(int)>& chosen);

}
