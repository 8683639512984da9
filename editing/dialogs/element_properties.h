#pragma once

// What the element property dialogs share about elements: the alignment lists, the default
// names of new elements, the check of a form field's name and small element and markup
// routines. The pair's document comes from get_edit_document of the editing commands.

#include "editing/document/editing_commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::ui {
class Dialog;
class UiHost;
}

namespace editing {

// The alignment words, in list order (the index is the position).
inline constexpr std::array<std::string_view, 4> horizontal_alignments {"Default", "Left", "Right", "Center"};
inline constexpr std::array<std::string_view, 5> vertical_alignments {"Default", "Top", "Middle", "Baseline", "Bottom"};
inline constexpr std::array<std::string_view, 10> image_alignments {
    "Not set", "Left", "Right", "Texttop", "Absmiddle", "Baseline", "Absbottom", "Bottom", "Middle", "Top"};

// Empty the combo box, then add the list; the horizontal and vertical lists then select
// their first word, the image list nothing.
void fill_horizontal_align_combo(platform::ui::Dialog& dialog, int id);
void fill_vertical_align_combo(platform::ui::Dialog& dialog, int id);
void fill_image_align_combo(platform::ui::Dialog& dialog, int id);
// The word's position, case ignored: in the horizontal list (horizontal) or the vertical
// one; -1 when it is not there.
int align_index(std::string_view text, bool horizontal);
// The word's position in the image list, case ignored; 5 ("Baseline") when it is not there.
int image_align_index(std::string_view text);

// The one counter every default element name draws from, whatever its prefix; it starts
// at 0 and is never reset. The program keeps one (in its application context).
class element_name_counter {
public:
    std::int32_t next();

private:
    std::int32_t value_ = 0;
};
// The prefix and the counter's next number ("button1", then "edit2" ...).
std::string make_unique_element_name(element_name_counter& counter, std::string_view prefix);
// The name proposed for a new form field: the counter's next name, drawn again while an
// element of the page already has it (a page saved in an earlier run holds such names).
std::string propose_field_name(element_name_counter& counter, std::string_view prefix, const document_pair& pair);

inline constexpr unsigned IDS_DUPLICATE_FIELD = 20042;
inline constexpr unsigned IDS_EMPTY_FIELD_NAME = 20043;
inline constexpr unsigned IDS_SPACE_IN_FIELD_NAME = 20053;

// Checks a form field's new name, telling the user why it is refused: leading white space
// is taken off the name (in place); an empty name (20043) and a name with a blank (20053)
// are refused, and so is a name other than the one the field had (`old_name`) that an
// element of the document already has (20042). The edited element (null for a new one)
// never counts against itself, so its own name and its own id stay accepted.
bool validate_field_name(platform::ui::UiHost& host, std::string& name, std::string_view old_name,
    const document_pair& pair, const html::element_ptr& edited);
// The same checks without the duplicate test, for a radio button's group name, which other
// radio buttons of the page share.
bool validate_group_name(platform::ui::UiHost& host, std::string& name);

// The kind and number of the element's "quorbis_id"; kind 7 (unknown) and number 0 when
// there is no element or no such attribute.
void read_element_object_id(const html::element_ptr& element, int& number, int& kind);
// The element's "quorbis_src_href"; empty without an element or the attribute.
std::string read_element_source_href(const html::element_ptr& element);
// The path ends in a file name, at least a character long, with no '\' and no ':'.
bool is_plain_file_name(std::string_view path);
// Appends ` name="value"` with the value escaped, as append_quoted_attribute does.
void append_markup_attribute(std::string& markup, std::string_view name, std::string_view value);

}
