#pragma once

// Pieces the element dialogs build markup and exchange sizes with. An address field of
// these dialogs changes its link type by taking the text core::switch_link_type gives.

#include "html/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class DataExchange;
}

namespace editing {

// Appends ` name="value"`. The value goes through the attribute escaper ("&" is "&amp;",
// a double quote "&quot;"), so what the user typed reads back exactly and cannot end the
// attribute.
void append_quoted_attribute(std::string& markup, std::string_view name, std::string_view value);
// Appends `<param name="name" value="value">` and CR LF, both values escaped.
void append_param_line(std::string& markup, std::string_view name, std::string_view value);

// The exchange of a size in pixels or percent: an enable check box, the number's edit, and
// a pixel radio button with the percent radio right after it (0: no radio buttons).
// Loading: the box is checked and the edit and radios enabled exactly when the value is not
// empty; a value ending in "%" shows its number with the percent radio chosen, one ending in
// "px" (any case) its number with the pixel radio, any other value as it is with the pixel
// radio; the value keeps the number without its unit. Saving: with the box checked, the
// edit's whole number, from 0 to 100 in percent and to `largest_pixels` otherwise, written
// with "%" or `pixel_suffix`; with it clear, an empty value. A number outside its range is
// reported and the dialog stays open.
void exchange_size_with_unit(platform::ui::DataExchange& exchange, int check_id, int edit_id, std::string& value,
    int pixel_radio_id, int largest_pixels, std::string_view pixel_suffix);

// The names of the document's named anchors, each at its anchor's position (the array grows
// as needed; unnamed anchors' places stay empty).
void collect_bookmark_names(html::document& document, std::vector<std::string>& names);

}
