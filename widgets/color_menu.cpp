/*
 * Builds the 17-item owner-drawn colour menu and paints its items. Each item's command is first_
 * plus its position, so GetItemColor and label_of turn a command back into an entry. DrawItem
 * frames the item whose command equals current_.
 */
#include "widgets/color_menu.h"

#include "platform/strings/string_table.h"

namespace widgets {

using namespace platform::ui;

CColorMenu::CColorMenu(int first_command, const platform::strings::string_table& strings)
    : first_(first_command), current_(first_command)
{
    for (int i = 0; i < item_count; ++i) {
        // The last item takes last_item_label, and the others take first_label plus their
        // position.
        const unsigned label = i < item_count - 1 ? first_label + static_cast<unsigned>(i) : last_item_label;
        MenuItem entry;
        entry.id = first_ + i;
        // A label string is "<label>\n<tool tip>".
        const std::string text = strings.text(label);
        // When there is no newline, find gives npos and the whole string is kept as the label.
        entry.text = text.substr(0, text.find('\n'));
        entry.owner_drawn = true;
        entry.data = label;
        menu_.append(std::move(entry));
    }
    menu_.drawing = owner_drawing(*this);
}

std::optional<color> CColorMenu::GetItemColor(int command, const system_colors& colors) const
{
    // With first_ at 100, command 116 is entry 16, the window-colour item, while 99 or 117 give
    // none.
    const int entry = command - first_;
    if (entry < 0 || entry >= item_count)
        return std::nullopt;
    if (entry == item_count - 1)
        return colors.GetSysColor(COLOR_WINDOW);
    return default_palette[static_cast<std::size_t>(standard_palette_indices[static_cast<std::size_t>(entry)])];
}

std::string CColorMenu::label_of(int command) const
{
    const auto index = menu_.index_of(command);
    return index ? menu_.items()[*index].text : std::string();
}

void CColorMenu::MeasureItem(const TextContext& measuring, measure_item& request) const
{
    const auto size = measuring.text_extent(label_of(request.item));
    request.width = size.width + 20;
    // The label is painted two rows down: the item has room for it.
    request.height = size.height + 2;
}

void CColorMenu::DrawItem(Canvas& canvas, const draw_item& request) const
{
    const auto colour = GetItemColor(request.item, canvas.resources().colors);
    // Commands that are not the menu's draw nothing at all.
    if (!colour)
        return;
    const rect& area = request.area;
    const bool selected = (request.state & ODS_SELECTED) != 0;
    const color ink = selected ? canvas.sys_color(COLOR_HIGHLIGHTTEXT) : canvas.text_color();
    canvas.fill(area, selected ? canvas.sys_color(COLOR_HIGHLIGHT) : canvas.bk_color());
    scoped_text_color text(canvas, ink);
    // The transparent mode lets the fill show behind the label, and the old mode is restored
    // before the swatch is drawn.
    const auto mode = canvas.SetBkMode(background_mode::transparent);
    canvas.text_out(area.left + 30, area.top + 2, label_of(request.item));
    canvas.SetBkMode(mode);
    scoped_pen outline(canvas, request.item == current_ ? canvas.sys_color(COLOR_HIGHLIGHTTEXT) : ink);
    scoped_brush swatch(canvas, *colour);
    canvas.Rectangle({area.left + 5, area.top + 2, area.left + 25, area.bottom - 2});
    if (request.state & ODS_FOCUS)
        canvas.focus_rect(area);
}

}
