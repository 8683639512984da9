#pragma once

// The markup of new form fields as their property dialogs compose it. Typed values are
// literal text: attribute values and element texts are escaped exactly, so the field reads
// back what was typed.

#include <string>
#include <string_view>
#include <vector>

namespace editing {

// Push button types in the order of their radio buttons: 0 Normal, 1 Submit, 2 Reset.
inline constexpr std::string_view button_type_words[] {"BUTTON", "SUBMIT", "RESET"};

// <input type="BUTTON" value="..." name="...">; a type outside 0..2 is taken as Normal.
std::string make_button_markup(int type, std::string_view value, std::string_view name);
// <input CHECKED type=checkbox name="..." value="..."> (two blanks after "input" when not checked).
std::string make_check_box_markup(bool checked, std::string_view name, std::string_view value);
std::string make_radio_button_markup(bool checked, std::string_view name, std::string_view value);
std::string make_hidden_field_markup(std::string_view name, std::string_view value);
std::string make_label_markup(std::string_view name, std::string_view text);
std::string make_text_box_markup(std::string_view name, int width, std::string_view value, bool required);
std::string make_text_area_markup(int rows, std::string_view name, int columns, bool required, std::string_view value);

// One choice of a drop-down menu; an empty value writes no value attribute.
struct select_choice {
    std::string text;
    bool selected = false;
    std::string value;
    bool operator==(const select_choice&) const = default;
};

// The style of a drop-down menu: " HEIGHT: h" and " WIDTH: w", joined by ";"; empty for neither.
std::string make_select_style(std::string_view width, std::string_view height);
// One "<option ...>text</option>" line, ended by CR LF, per choice.
std::string make_option_markup(const std::vector<select_choice>& choices);
// <select [style="..."] name="..." [multiple]>, the options, then </select>.
std::string make_select_markup(std::string_view name, bool multiple, std::string_view width, std::string_view height,
    const std::vector<select_choice>& choices);

}
