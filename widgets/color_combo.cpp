/*
 * Backs an owner-drawn colour combo box on a dialog: read_color_text turns a colour text into a
 * colour, FindColorIndex maps it to one of the 18 entries, and GetSelectedColor and GetChosenColor
 * turn the selection back into text. SubclassDlgItem must come first, because every call that goes
 * through dialog() throws until it has stored the dialog. Text that reads as no colour is kept in
 * unreadable_ while "Automatic" is selected. FindColorIndex resets it on each call, and a
 * selection change by the user clears it.
 */
#include "widgets/color_combo.h"

#include "core/markup/ascii.h"
#include "platform/gfx/color_text.h"
#include "platform/gfx/named_colors.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messages.h"

#include <stdexcept>

namespace widgets {

using namespace platform::ui;

std::optional<color> read_color_text(std::string_view text)
{
    // Names are tried before digits, and the first matching name wins.
    for (const auto& named : platform::gfx::html_color_names) {
        if (core::equal_ignoring_case(text, named.name))
            return platform::gfx::color_from_colorref(named.value);
    }
    // Only one leading "#" is dropped.
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    return platform::gfx::read_hex_digits(text);
}

Dialog& CColorComboBox::dialog() const
{
    if (!dialog_)
        throw std::logic_error("CColorComboBox is not on a dialog's combo box");
    return *dialog_;
}

void CColorComboBox::set_custom_color(color value)
{
    custom_ = value;
    if (dialog_)
        dialog_->InvalidateItem(id_);
}

void CColorComboBox::SubclassDlgItem(Dialog& dialog, int id)
{
    auto& control = dialog.item(id);
    if (control.declared.kind != ControlKind::combo_box)
        throw std::invalid_argument("control " + std::to_string(id) + " is no combo box");
    dialog_ = &dialog;
    id_ = id;
    control.drawing = owner_drawing(*this);
    // A new choice by the user ends the unreadable text's stay.
    control.subclass = [this](std::uint32_t message, std::uintptr_t wparam, std::intptr_t) -> std::optional<std::intptr_t> {
        // The high word of wparam carries the notification code, and the handler gives no result
        // of its own. The lambda holds this, so the box must outlive the control's use of it.
        if (message == OCM_COMMAND && static_cast<int>(wparam >> 16) == CBN_SELCHANGE)
            unreadable_.reset();
        return std::nullopt;
    };
}

void CColorComboBox::FillColors()
{
    auto& owner = dialog();
    for (int i = 0; i < entry_count; ++i)
        owner.add_string(id_, owner.host().strings().text(first_label + static_cast<unsigned>(i)));
}

int CColorComboBox::FindColorIndex(std::optional<std::string_view> text)
{
    // Cleared first, so text kept by an earlier call never outlives a new one.
    unreadable_.reset();
    if (!text)
        return automatic_index;
    const auto value = read_color_text(*text);
    if (!value) {
        unreadable_ = std::string(*text);
        return automatic_index;
    }
    // Only an exact palette colour that one of the sixteen entries lists gives that entry. (128,
    // 0, 0) is palette 1, listed at position 1, so index 2 comes back. (130, 0, 0) is nearest
    // palette 1 but differs, and (192, 220, 192) is palette 8, which no entry lists, so both
    // become the custom colour at index 17.
    const int palette = nearest_palette_index(*value);
    for (std::size_t entry = 0; entry < standard_palette_indices.size(); ++entry) {
        if (standard_palette_indices[entry] != palette)
            continue;
        if (default_palette[static_cast<std::size_t>(palette)] == *value)
            return static_cast<int>(entry) + 1;
        // Each palette index appears at most once in the table, so the search stops at the first
        // match.
        break;
    }
    custom_ = *value;
    return custom_index;
}

color CColorComboBox::GetEntryColor(int index) const
{
    if (index == custom_index)
        return custom_;
    if (index == automatic_index)
        return default_palette[0];
    if (index < 1 || index > 16)
        throw std::out_of_range("the colour combo box has no entry " + std::to_string(index));
    // Index 1 reads table position 0 (palette 0), and index 16 reads position 15 (palette 19).
    return default_palette[static_cast<std::size_t>(standard_palette_indices[static_cast<std::size_t>(index - 1)])];
}

std::string CColorComboBox::GetSelectedColor() const
{
    const int selected = dialog().get_cur_sel(id_);
    // A selection of -1, meaning none, falls here too.
    if (selected < 0 || selected >= entry_count)
        return {};
    if (selected == automatic_index && unreadable_)
        return *unreadable_;
    return platform::gfx::color_text(GetEntryColor(selected));
}

std::string CColorComboBox::GetChosenColor() const
{
    // Without kept text, "Automatic" means no colour at all. Otherwise the answer is whatever
    // GetSelectedColor gives.
    if (dialog().get_cur_sel(id_) == automatic_index && !unreadable_)
        return {};
    return GetSelectedColor();
}

void CColorComboBox::MeasureItem(const TextContext& measuring, measure_item& request) const
{
    request.height = measuring.metrics().height + 2;
}

void CColorComboBox::DrawItem(Canvas& canvas, const draw_item& request) const
{
    if (request.item < 0 || request.item >= entry_count)
        return;
    const rect& area = request.area;
    const bool selected = (request.state & ODS_SELECTED) != 0;
    const color ink = selected ? canvas.sys_color(COLOR_HIGHLIGHTTEXT) : canvas.text_color();
    canvas.fill(area, selected ? canvas.sys_color(COLOR_HIGHLIGHT) : canvas.bk_color());
    const auto& items = dialog().item(id_).items;
    // An item past the list's strings, such as before FillColors, draws with an empty label.
    const std::string label = static_cast<std::size_t>(request.item) < items.size() ? items[static_cast<std::size_t>(request.item)] : std::string();
    scoped_text_color text(canvas, ink);
    // The transparent mode keeps the fill just painted behind the text, and the old mode is put
    // back right after.
    const auto mode = canvas.SetBkMode(background_mode::transparent);
    canvas.text_out(area.left + (request.item == automatic_index ? 10 : 30), area.top + 2, label);
    canvas.SetBkMode(mode);
    if (request.item != automatic_index) {
        // Item 16 never takes the highlighted outline, even when selected.
        const bool current = dialog().get_cur_sel(id_) == request.item && request.item != 16;
        scoped_pen outline(canvas, current ? canvas.sys_color(COLOR_HIGHLIGHTTEXT) : ink);
        scoped_brush swatch(canvas, GetEntryColor(request.item));
        canvas.Rectangle({area.left + 5, area.top + 2, area.left + 20, area.bottom - 4});
    }
    // The focus rectangle comes last so nothing covers it.
    if (request.state & ODS_FOCUS)
        canvas.focus_rect(area);
}

}
