#pragma once

// Small steps the object dialogs share: reading element attributes, the bitmap refusal,
// the include-alternate-text rule, object numbers and the file prompts.

#include "editing/dialogs/object_store.h"
#include "editing/document/editing_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {
class object_name_counters;
}

namespace platform::ui {
class DataExchange;
class Dialog;
}

namespace editing::detail {

inline constexpr unsigned IDS_BITMAP_REFUSED = 3102;
inline constexpr unsigned IDS_OBJECT_NOT_PLACED = 20994;
inline constexpr unsigned IDS_OBJECT_MISSING = 20996;
inline constexpr unsigned IDS_OBJECT_IS_FOLDER = 20997;
inline constexpr unsigned IDS_SELECT_IMAGE = 20003;

// A typed member of the element's facet; empty when the element or the member is missing.
html::value facet_member(const html::element_ptr& element, html::facet kind, std::string_view member);
// A source as the dialogs show it: escapes of the editing component undone, a file URL a path.
std::string shown_source(std::string_view source);
// The element's "src" as shown_source reads it.
std::string shown_image_source(const html::element_ptr& image);
// The anchor's text, or the image's "alt" when the link holds an image.
std::string link_alternate_text(const html::element_ptr& anchor, const html::element_ptr& image);
// "text_body_alt" is there and not empty.
bool has_text_body_alt(const html::element_ptr& element);
// Sets the attribute, or removes it when `keep` is false.
void set_or_remove(const html::element_ptr& element, std::string_view name, bool keep, const std::string& value);

void trim_right(std::string& text);
// The text without white space at its start, or at both ends.
std::string without_leading_blanks(const std::string& text);
std::string trimmed(const std::string& text);
// The file name's extension (from its last dot) is ".bmp", any case.
bool is_bitmap(std::string_view source);
// A file's edit: saved without trailing blanks; a bitmap not hosted outside is refused
// (string 3102 and the exchange fails).
void exchange_file_source(platform::ui::DataExchange& exchange, int edit, std::string& source, int hosted_outside);
// The include flag is cleared when its box is disabled (saving) or there is no alternate
// text (loading).
void settle_include_flag(platform::ui::DataExchange& exchange, int box, const std::string& alternate_text,
    int& include);
// Box 1125 is enabled exactly when the alternate text edit 1004 (or `edit`) holds text.
void enable_include_box(platform::ui::Dialog& dialog, int edit = 1004);

// A link's picture recorded under the number (its text empty): the record, and the dialog's
// link image becomes the record's source; nothing (reported) when it could not be placed.
// Without a link image nothing is recorded and the answer is an empty record.
std::optional<shell::picture_record> record_link_picture(platform::ui::Dialog& dialog, ObjectStore& store, int kind,
    std::string& link_image, int outside, std::int32_t number);

// A link's picture recorded under the object's number (record_link_picture), the number
// taken only once the picture was placed: the number, 0 when it could not be (reported).
std::int32_t record_numbered_link_picture(platform::ui::Dialog& dialog, const ObjectDialogContext& context,
    int message_kind, int object_kind, std::int32_t& object_id, std::string& link_image, int outside,
    shell::picture_record& record);

// The number a first write will take: the dialog's, else the kind's counter's next one
// (taken only once the write succeeded, with take_number).
std::int32_t coming_number(const core::object_name_counters& counters, int kind, std::int32_t number);
// The number, taken from the kind's counter when it is still 0.
std::int32_t take_number(core::object_name_counters& counters, int kind, std::int32_t& number);
// "picture7" and the like.
std::string object_name(int kind, std::int32_t number);

// The message box naming the file that could not be placed in the message, and why.
void report_not_placed(platform::ui::Dialog& dialog, const std::string& file);
// The dialog's text of a string with its "%s" and "%c" filled.
std::string filled_string(platform::ui::Dialog& dialog, unsigned id, std::initializer_list<std::string_view> arguments);

// An open-file prompt: the title string, an optional filter string (a name and patterns
// separated by a line break) before "All Files", and the starting folder; the path chosen.
std::string prompt_open_file(platform::ui::Dialog& dialog, unsigned title, unsigned filter, const std::string& folder,
    bool must_exist);
// The picture prompt (string 20002's filter, the title string) from the last picture
// folder; the path chosen goes into edit 1006 and its folder becomes the last one.
void browse_link_image(platform::ui::Dialog& dialog, std::string& last_picture_folder, unsigned title);
// The folder of a path.
std::string folder_of(const std::string& path);

}
