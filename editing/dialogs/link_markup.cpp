/*
 * Builds markup pieces for the element dialogs and exchanges sizes with units. Attribute values go
 * through the exact escaper with a double-quote delimiter. The size exchange finds the percent
 * radio from the order in which the dialog declares its controls. Bookmark names are gathered from
 * the document's anchor collection by index.
 */
#include "editing/dialogs/link_markup.h"

#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "platform/ui/dialog.h"

#include <stdexcept>

namespace editing {

using namespace platform::ui;

namespace {

std::string attribute_value(std::string_view value)
{
    return core::escape_attribute_value(value, '"', core::escape_mode::exact);
}

// The radio button declared right after the pixel radio button.
int percent_radio_after(const Dialog& dialog, int pixel_radio)
{
    // Found by declaration order, not by id; a layout without a radio right after the pixel radio
    // throws invalid_argument.
    const auto& controls = dialog.controls();
    for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
        if (controls[i].declared.id == pixel_radio && controls[i + 1].declared.kind == ControlKind::radio_button)
            return controls[i + 1].declared.id;
    }
    throw std::invalid_argument("dialog " + std::to_string(dialog.id()) + " has no percent radio button after "
        + std::to_string(pixel_radio));
}

}

void append_quoted_attribute(std::string& markup, std::string_view name, std::string_view value)
{
    markup += ' ';
    markup += name;
    markup += "=\"";
    markup += attribute_value(value);
    markup += '"';
}

void append_param_line(std::string& markup, std::string_view name, std::string_view value)
{
    markup += "<param name=\"" + attribute_value(name) + "\" value=\"" + attribute_value(value) + "\">\r\n";
}

void exchange_size_with_unit(DataExchange& exchange, int check_id, int edit_id, std::string& value, int pixel_radio_id,
    int largest_pixels, std::string_view pixel_suffix)
{
    auto& dialog = exchange.dialog();
    // Looked up on both load and save, so a bad layout throws before any control is touched.
    const int percent_radio_id = pixel_radio_id != 0 ? percent_radio_after(dialog, pixel_radio_id) : 0;
    if (exchange.saving()) {
        int enabled = 0;
        exchange.check(check_id, enabled);
        // A clear box empties the value without reading or checking the edit.
        if (!enabled) {
            value.clear();
            return;
        }
        // Percent whenever the pixel radio is not checked. E.g. 50 with percent writes "50%", and
        // with pixels and suffix "px" writes "50px".
        const bool percent = pixel_radio_id != 0 && !dialog.IsDlgButtonChecked(pixel_radio_id);
        int number = 0;
        exchange.text(edit_id, number);
        exchange.int_range(number, 0, percent ? 100 : largest_pixels);
        value = std::to_string(number) + (percent ? std::string("%") : std::string(pixel_suffix));
        return;
    }
    const bool given = !value.empty();
    int enabled = given ? 1 : 0;
    exchange.check(check_id, enabled);
    bool percent = false;
    // E.g. "40%" loads as "40" with percent, "120PX" as "120" with pixels, and "auto" stays "auto"
    // with pixels.
    if (core::ends_with_ignoring_case(value, "%")) {
        value.pop_back();
        percent = true;
    } else if (core::ends_with_ignoring_case(value, "px")) {
        value.resize(value.size() - 2);
    }
    exchange.text(edit_id, value);
    dialog.EnableItem(edit_id, given);
    if (pixel_radio_id != 0) {
        dialog.CheckDlgButton(pixel_radio_id, !percent);
        dialog.CheckDlgButton(percent_radio_id, percent);
        dialog.EnableItem(pixel_radio_id, given);
        dialog.EnableItem(percent_radio_id, given);
    }
}

void collect_bookmark_names(html::document& document, std::vector<std::string>& names)
{
    const auto anchors = document.anchors();
    if (!anchors)
        return;
    for (long i = 0; i < anchors->length(); ++i) {
        const auto anchor = anchors->item(i);
        html::value name;
        if (!anchor || anchor->get(html::facet::anchor, "name", name) != html::S_OK)
            continue;
        const std::string text = name.to_text();
        if (text.empty())
            continue;
        // Names sit at their anchor's index, so unnamed anchors before a named one leave empty
        // strings.
        const auto at = static_cast<std::size_t>(i);
        if (names.size() <= at)
            names.resize(at + 1);
        names[at] = text;
    }
}

}
