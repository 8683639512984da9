#pragma once

#include "platform/ui/owner_draw.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class MenuModel;

struct MenuItem {
    int id = 0; // 0 for a separator or a submenu holder
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::shared_ptr<MenuModel> submenu;
    bool default_item = false; // shown bold; the command a double click would choose
    bool owner_drawn = false;  // measured and painted by the menu's owner
    bool bitmap = false;       // shows a picture in the place of its text
    std::uint32_t data = 0;    // the owner's value for the item

    bool separator() const { return id == 0 && !submenu && text.empty() && !bitmap; }
};

// The text shown exactly as written in a menu item: every "&" doubled, so none marks a key.
std::string literal_menu_text(std::string_view text);

// A menu as data: the items in order.
class MenuModel {
public:
    const std::vector<MenuItem>& items() const { return items_; }
    std::size_t count() const { return items_.size(); }
    MenuItem& at(std::size_t index) { return items_.at(index); }

    void append(MenuItem item) { items_.push_back(std::move(item)); }
    // An index past the end appends.
    void insert(std::size_t index, MenuItem item);
    // Removes the item with the id from this menu; false when there is none.
    bool delete_by_id(int id);
    std::optional<std::size_t> index_of(int id) const;
    // The item with the id here or in a submenu.
    MenuItem* find(int id);

    // The owner's measuring and painting of the owner-drawn items; the item in a request
    // is the item's command id. A frame's menus leave it empty: their owner-drawn items are
    // measured and painted by the frame (WM_MEASUREITEM, WM_DRAWITEM).
    owner_draw drawing;

private:
    std::vector<MenuItem> items_;
};

}
