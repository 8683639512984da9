/*
 * Escapes text for menu items and edits a menu's item list. Items are looked up by command id:
 * index_of and delete_by_id look only at this level, while find also searches submenus.
 */
#include "platform/ui/menu_model.h"

namespace platform::ui {

std::string literal_menu_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 4);
    // "&" never occurs inside a multibyte UTF-8 character, so each byte can be looked at alone.
    for (char c : text) {
        if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

void MenuModel::insert(std::size_t index, MenuItem item)
{
    // An out-of-range index is clamped. For example, index 9 on a 3-item menu becomes 3, which
    // appends.
    if (index > items_.size())
        index = items_.size();
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
}

bool MenuModel::delete_by_id(int id)
{
    auto index = index_of(id);
    if (!index)
        return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

std::optional<std::size_t> MenuModel::index_of(int id) const
{
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Id 0 never matches, because separators and submenu holders all carry it.
        if (items_[i].id == id && id != 0)
            return i;
    }
    return std::nullopt;
}

MenuItem* MenuModel::find(int id)
{
    for (auto& item : items_) {
        if (item.id == id && id != 0)
            return &item;
        // Depth first: a holder's submenu is searched before the items that follow the holder at
        // this level.
        if (item.submenu) {
            if (auto* inner = item.submenu->find(id))
                return inner;
        }
    }
    return nullptr;
}

}
