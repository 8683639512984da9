#pragma once

#include "platform/ui/menu_model.h"
#include "widgets/canvas.h"
#include "widgets/colors.h"

#include <optional>

namespace platform::strings {
class string_table;
}

namespace widgets {

// A popup menu of the colours: 17 owner-drawn items with the commands first .. first + 16;
// items 0-15 are the standard colours Black .. White, item 16 shows the window colour.
// Each item's data is its label's string id (32944 + i, item 16's 32960).
class CColorMenu {
public:
    static constexpr int item_count = 17;
    static constexpr unsigned first_label = 32944;
    static constexpr unsigned last_item_label = 32960;

    CColorMenu(int first_command, const platform::strings::string_table& strings);
    CColorMenu(const CColorMenu&) = delete;
    CColorMenu& operator=(const CColorMenu&) = delete;

    int first_command() const { return first_; }
    int last_command() const { return first_ + item_count - 1; }
    // The item shown framed; the first at construction.
    int current_command() const { return current_; }
    void set_current_command(int command) { current_ = command; }
    const platform::ui::MenuModel& menu() const { return menu_; }

    // The item's colour: the window colour for the last item, else its palette colour;
    // none for a command that is not the menu's.
    std::optional<color> GetItemColor(int command, const platform::ui::system_colors& colors) const;

    // Owner drawing; the request's item is the command. Width: the label's and 20 more (the
    // menu adds its check-mark column); height: the label's and 2 more, so the label painted
    // at top + 2 keeps its descenders.
    void MeasureItem(const TextContext& measuring, platform::ui::measure_item& request) const;
    // As the colour combo box's items: the label at left + 30, the swatch from (left + 5,
    // top + 2) to (left + 25, bottom - 2), framed in the highlight text colour for the
    // current item.
    void DrawItem(Canvas& canvas, const platform::ui::draw_item& request) const;

private:
    // The label of the command's item; empty for none.
    std::string label_of(int command) const;

    int first_;
    int current_;
    platform::ui::MenuModel menu_;
};

}
