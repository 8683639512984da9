/*
 * Implements the helpers the element property dialogs share: alignment combo boxes filled from
 * fixed word lists, with the reverse lookup from a word to its index; default element names drawn
 * from one shared counter; the checks a form field's name must pass; and readers of an element's
 * id and source attributes. Each name check reports a refusal through the host's message box and
 * returns false, so a dialog's OK handler can stop at the first failure. propose_field_name and
 * validate_field_name both look through the document pair with element_name_exists.
 */
#include "editing/dialogs/element_properties.h"

#include "core/files/path_parts.h"
#include "core/markup/ascii.h"
#include "core/vocab/object_kinds.h"
#include "editing/dialogs/link_markup.h"
#include "platform/ui/dialog.h"

#include <climits>

namespace editing {

using namespace platform::ui;

namespace {

// Linear search with case ignored; the first matching position is returned, so "left" gives 1 in
// horizontal_alignments.
template <std::size_t N>
int position_of(const std::array<std::string_view, N>& words, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (core::equal_ignoring_case(words[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

template <std::size_t N>
void fill_combo(Dialog& dialog, int id, const std::array<std::string_view, N>& words)
{
    // Clearing the items and the selection first lets a combo box be filled again without doubling
    // its words or keeping an old selection.
    dialog.item(id).items.clear();
    dialog.set_cur_sel(id, -1);
    for (auto word : words)
        dialog.add_string(id, std::string(word));
}

bool is_white(char c)
{
    // The six ASCII white-space characters; validate_group_name strips only those that lead the
    // name.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}

void fill_horizontal_align_combo(Dialog& dialog, int id)
{
    fill_combo(dialog, id, horizontal_alignments);
    dialog.set_cur_sel(id, 0);
}

void fill_vertical_align_combo(Dialog& dialog, int id)
{
    fill_combo(dialog, id, vertical_alignments);
    dialog.set_cur_sel(id, 0);
}

void fill_image_align_combo(Dialog& dialog, int id)
{
    fill_combo(dialog, id, image_alignments);
}

int align_index(std::string_view text, bool horizontal)
{
    return horizontal ? position_of(horizontal_alignments, text) : position_of(vertical_alignments, text);
}

int image_align_index(std::string_view text)
{
    const int found = position_of(image_alignments, text);
    // Unknown or empty text falls back to position 5, the header's "Baseline".
    return found < 0 ? 5 : found;
}

std::int32_t element_name_counter::next()
{
    // Past the largest number it starts again at 1 rather than overflow.
    value_ = value_ == INT32_MAX ? 1 : value_ + 1;
    return value_;
}

std::string make_unique_element_name(element_name_counter& counter, std::string_view prefix)
{
    return std::string(prefix) + std::to_string(counter.next());
}

std::string propose_field_name(element_name_counter& counter, std::string_view prefix, const document_pair& pair)
{
    // At least one number is always drawn, and every name the page already holds uses up another
    // counter value before a free one is returned.
    std::string name;
    do
        name = make_unique_element_name(counter, prefix);
    while (element_name_exists(pair, name));
    return name;
}

bool validate_group_name(UiHost& host, std::string& name)
{
    // Only leading white space is cut, so a trailing blank stays in the name and "a " is then
    // refused by the blank test below.
    std::size_t first = 0;
    while (first < name.size() && is_white(name[first]))
        ++first;
    name.erase(0, first);
    if (name.empty()) {
        host.message_box(IDS_EMPTY_FIELD_NAME, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (name.find(' ') != std::string::npos) {
        host.message_box(IDS_SPACE_IN_FIELD_NAME, MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

bool validate_field_name(UiHost& host, std::string& name, std::string_view old_name, const document_pair& pair,
    const html::element_ptr& edited)
{
    if (!validate_group_name(host, name))
        return false;
    // An unchanged name skips the document search, so a field keeps its name even when another
    // element shares it; the edited element is passed so it never matches itself.
    if (name != old_name && element_name_exists(pair, name, edited)) {
        host.message_box(IDS_DUPLICATE_FIELD, MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

void read_element_object_id(const html::element_ptr& element, int& number, int& kind)
{
    // Zero and unknown are set before any early return, so callers get defined outputs for a null
    // element, a failed read or an empty attribute.
    number = 0;
    kind = core::unknown;
    html::value id;
    if (!element || element->get_attribute("quorbis_id", id) != html::S_OK || id.empty())
        return;
    core::parse_object_id(id.to_text(), number, kind);
}

std::string read_element_source_href(const html::element_ptr& element)
{
    html::value href;
    if (!element || element->get_attribute("quorbis_src_href", href) != html::S_OK)
        return {};
    return href.to_text();
}

bool is_plain_file_name(std::string_view path)
{
    const core::path_parts parts(path);
    const char* name = parts.name(true);
    // A null file-name part from path_parts counts as no file name.
    if (!name)
        return false;
    const std::string_view file(name);
    // The name must be non-empty and hold no '\' or ':', so "a:b" is refused.
    return !file.empty() && file.find_first_of("\\:") == std::string_view::npos;
}

void append_markup_attribute(std::string& markup, std::string_view name, std::string_view value)
{
    append_quoted_attribute(markup, name, value);
}

}
