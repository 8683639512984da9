/*
 * Builds the HTML text of new form fields as plain strings. Attribute values are escaped and
 * wrapped in double quotes, element text is escaped, and numbers are written with std::to_string.
 * Each flag becomes a bare word (CHECKED, multiple, selected, the required attribute) or nothing,
 * so a false flag leaves a doubled space, as in "<input  type=checkbox name=...>".
 */
#include "editing/dialogs/form_field_markup.h"

#include "core/markup/escape.h"

namespace editing {

namespace {

// Escaping uses '"' as the delimiter, so a quote inside the value cannot end the attribute early.
std::string quoted_attribute(std::string_view value)
{
    return '"' + core::escape_attribute_value(value, '"', core::escape_mode::exact) + '"';
}

std::string text_of(std::string_view text) { return core::escape_text(text, core::escape_mode::exact); }

// The type is written unquoted. check_markup(true, "radio", "g", "1") gives <input CHECKED
// type=radio name="g" value="1">.
std::string check_markup(bool checked, std::string_view type, std::string_view name, std::string_view value)
{
    return "<input " + std::string(checked ? "CHECKED" : "") + " type=" + std::string(type) + " name=" + quoted_attribute(name)
        + " value=" + quoted_attribute(value) + ">";
}

const char* required_word(bool required) { return required ? "quorbis_required" : ""; }

}

std::string make_button_markup(int type, std::string_view value, std::string_view name)
{
    // A type outside 0..2 falls back to index 0 of button_type_words instead of reading past the
    // array.
    const auto word = button_type_words[type >= 0 && type <= 2 ? type : 0];
    return "<input type=\"" + std::string(word) + "\" value=" + quoted_attribute(value) + " name=" + quoted_attribute(name) + ">";
}

std::string make_check_box_markup(bool checked, std::string_view name, std::string_view value)
{
    return check_markup(checked, "checkbox", name, value);
}

std::string make_radio_button_markup(bool checked, std::string_view name, std::string_view value)
{
    return check_markup(checked, "radio", name, value);
}

std::string make_hidden_field_markup(std::string_view name, std::string_view value)
{
    return "<input type=\"hidden\" name=" + quoted_attribute(name) + " value=" + quoted_attribute(value) + ">";
}

std::string make_label_markup(std::string_view name, std::string_view text)
{
    return "<label name=" + quoted_attribute(name) + ">" + text_of(text) + "</label>";
}

std::string make_text_box_markup(std::string_view name, int width, std::string_view value, bool required)
{
    return "<input type=\"text\" name=" + quoted_attribute(name) + " size=\"" + std::to_string(width) + "\" value="
        + quoted_attribute(value) + " " + required_word(required) + ">";
}

std::string make_text_area_markup(int rows, std::string_view name, int columns, bool required, std::string_view value)
{
    return "<textarea rows=\"" + std::to_string(rows) + "\" name=" + quoted_attribute(name) + " cols=\""
        + std::to_string(columns) + "\" " + required_word(required) + ">" + text_of(value) + "</textarea>";
}

// Height comes first and parts are joined with ";". Width "100" with no height gives " WIDTH:
// 100"; both "20" and "100" give " HEIGHT: 20; WIDTH: 100". Both empty give an empty string, and
// make_select_markup then leaves out the style attribute.
std::string make_select_style(std::string_view width, std::string_view height)
{
    std::string style;
    if (!height.empty())
        style = " HEIGHT: " + std::string(height);
    if (!width.empty())
        style += (style.empty() ? "" : ";") + std::string(" WIDTH: ") + std::string(width);
    return style;
}

// An option gets a value attribute only when its value is non-empty, and each option ends with
// CRLF.
std::string make_option_markup(const std::vector<select_choice>& choices)
{
    std::string options;
    for (const auto& choice : choices) {
        options += "<option ";
        if (!choice.value.empty())
            options += "value=" + quoted_attribute(choice.value) + " ";
        options += std::string(choice.selected ? "selected" : "") + " >" + text_of(choice.text) + "</option>\r\n";
    }
    return options;
}

std::string make_select_markup(std::string_view name, bool multiple, std::string_view width, std::string_view height,
    const std::vector<select_choice>& choices)
{
    const auto style = make_select_style(width, height);
    std::string markup = "<select ";
    if (!style.empty())
        markup += "style=" + quoted_attribute(style) + " ";
    markup += "name=" + quoted_attribute(name) + " " + (multiple ? "multiple" : "") + ">";
    return markup + make_option_markup(choices) + "</select>";
}

}
