/*
 * Shared helpers for the object dialogs. They cover reading element facets and attributes,
 * trimming text and refusing bitmap files in a file edit. They also settle the
 * include-alternate-text flag and record a link's picture in the object store. Object numbers work
 * in two steps: coming_number previews the number, and take_number consumes it from the kind's
 * counter only after a store call succeeded. A failed placement is reported with a reason that
 * depends on what is at the path.
 */
#include "editing/dialogs/detail/object_dialog_parts.h"

#include "core/markup/ascii.h"
#include "core/url/file_url.h"
#include "core/util/strings.h"
#include "core/vocab/object_kinds.h"
#include "core/vocab/object_names.h"
#include "html/attribute_text.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"

#include <filesystem>

namespace editing::detail {

using namespace platform::ui;

html::value facet_member(const html::element_ptr& element, html::facet kind, std::string_view member)
{
    // The value stays default-constructed when there is no element; the get call's result is
    // ignored.
    html::value read;
    if (element)
        (void)element->get(kind, member, read);
    return read;
}

std::string shown_source(std::string_view source) { return core::FileUrlToPath(core::DecodeUrlEscapes(source)); }

std::string shown_image_source(const html::element_ptr& image) { return shown_source(attribute_text(image, "src")); }

std::string link_alternate_text(const html::element_ptr& anchor, const html::element_ptr& image)
{
    // When an image is present its alt is the answer, even if empty; the anchor's text is read
    // only for a text link.
    if (image)
        return attribute_text(image, "alt");
    std::string text;
    if (!anchor || html::failed(anchor->inner_text(text)))
        return {};
    return text;
}

bool has_text_body_alt(const html::element_ptr& element) { return !attribute_text(element, "text_body_alt").empty(); }

void set_or_remove(const html::element_ptr& element, std::string_view name, bool keep, const std::string& value)
{
    // The element is dereferenced unchecked in both branches, so it must not be null.
    if (keep) {
        (void)element->set_attribute(name, html::value(value));
        return;
    }
    bool removed = false;
    (void)element->remove_attribute(name, removed);
}

void trim_right(std::string& text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
}

std::string without_leading_blanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trimmed(const std::string& text)
{
    auto result = without_leading_blanks(text);
    trim_right(result);
    return result;
}

bool is_bitmap(std::string_view source)
{
    // Only the part after the last slash or backslash is tested. "C:\pics\a.BMP" is a bitmap;
    // "x.bmp/readme" and a name without a dot are not.
    const auto name_at = source.find_last_of("/\\");
    const auto name = name_at == std::string_view::npos ? source : source.substr(name_at + 1);
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && core::equal_ignoring_case(name.substr(dot), ".bmp");
}

void exchange_file_source(DataExchange& exchange, int edit, std::string& source, int hosted_outside)
{
    exchange.text(edit, source);
    // Loading only shows the text. Saving trims trailing blanks, then refuses a local bitmap by
    // failing the exchange.
    if (!exchange.saving())
        return;
    trim_right(source);
    if (hosted_outside != 0 || !is_bitmap(source))
        return;
    exchange.dialog().host().message_box(IDS_BITMAP_REFUSED, MB_OK | MB_ICONSTOP);
    exchange.Fail();
}

void settle_include_flag(DataExchange& exchange, int box, const std::string& alternate_text, int& include)
{
    // Saving clears the flag when its box is disabled; loading clears it when there is no
    // alternate text; otherwise the flag is left as it was.
    if (exchange.saving() ? !exchange.dialog().item(box).enabled : alternate_text.empty())
        include = 0;
}

void enable_include_box(Dialog& dialog, int edit)
{
    dialog.EnableItem(1125, !dialog.GetDlgItemText(edit).empty());
}

std::optional<shell::picture_record> record_link_picture(Dialog& dialog, ObjectStore& store, int kind,
    std::string& link_image, int outside, std::int32_t number)
{
    // No link image counts as success: an empty record, nothing stored and no number needed.
    if (link_image.empty())
        return shell::picture_record {};
    auto stored = store.UpdatePicture(kind, link_image, "", outside, number);
    if (!stored) {
        report_not_placed(dialog, link_image);
        return std::nullopt;
    }
    // The caller's link image becomes the stored copy's source, so later writes name that copy.
    link_image = stored->source;
    return stored;
}

std::int32_t record_numbered_link_picture(Dialog& dialog, const ObjectDialogContext& context, int message_kind,
    int object_kind, std::int32_t& object_id, std::string& link_image, int outside, shell::picture_record& record)
{
    // The counter advances only after the picture is placed; on failure object_id stays as it was.
    const auto number = coming_number(context.counters, object_kind, object_id);
    const auto stored = record_link_picture(dialog, context.store, message_kind, link_image, outside, number);
    if (!stored)
        return 0;
    record = *stored;
    return take_number(context.counters, object_kind, object_id);
}

std::int32_t coming_number(const core::object_name_counters& counters, int kind, std::int32_t number)
{
    // An existing number is kept. A new object with the counter at 6 previews 7.
    return number != 0 ? number : counters.value(kind) + 1;
}

std::int32_t take_number(core::object_name_counters& counters, int kind, std::int32_t& number)
{
    // The counter's next value is taken only for a new object; a nonzero number passes through
    // untouched.
    if (number == 0)
        number = counters.next(kind);
    return number;
}

std::string object_name(int kind, std::int32_t number)
{
    // The kind indexes the table of kind words; a kind outside it makes at() throw.
    return std::string(core::object_kind_words.at(static_cast<std::size_t>(kind))) + std::to_string(number);
}

std::string filled_string(Dialog& dialog, unsigned id, std::initializer_list<std::string_view> arguments)
{
    return core::format_text_arguments(dialog.host().strings().text(id), arguments);
}

void report_not_placed(Dialog& dialog, const std::string& file)
{
    // A file named by its full path that is not there, or is a folder, is told as such; the
    // rest could not be copied in.
    unsigned reason = IDS_OBJECT_NOT_PLACED;
    // Only a path starting with "/" is probed. The error_code form of status does not throw, and
    // any state other than missing or folder keeps the general message.
    if (file.starts_with('/')) {
        std::error_code error;
        const auto found = std::filesystem::status(file, error).type();
        if (found == std::filesystem::file_type::not_found)
            reason = IDS_OBJECT_MISSING;
        else if (found == std::filesystem::file_type::directory)
            reason = IDS_OBJECT_IS_FOLDER;
    }
    dialog.host().message_box(filled_string(dialog, reason, {file}), MB_OK | MB_ICONSTOP);
}

std::string prompt_open_file(Dialog& dialog, unsigned title, unsigned filter, const std::string& folder,
    bool must_exist)
{
    OpenFileRequest request;
    request.title = dialog.host().strings().text(title);
    if (filter != 0) {
        auto own = dialog.host().strings().text(filter);
        // Line breaks in the filter string become "|". "Images\n*.gif" gives "Images|*.gif|All
        // Files (*.*)|*.*||".
        for (auto& c : own) {
            if (c == '\n')
                c = '|';
        }
        request.filter = own + "|";
    }
    request.filter += "All Files (*.*)|*.*||";
    request.initial_folder = folder;
    request.file_must_exist = must_exist;
    const auto chosen = dialog.host().open_file(request);
    // A cancelled prompt gives an empty path.
    return chosen ? chosen->path : std::string();
}

void browse_link_image(Dialog& dialog, std::string& last_picture_folder, unsigned title)
{
    constexpr unsigned IDS_IMAGE_FILTER = 20002;
    const auto path = prompt_open_file(dialog, title, IDS_IMAGE_FILTER, last_picture_folder, true);
    // A cancelled prompt leaves both the edit and the remembered folder unchanged.
    if (path.empty())
        return;
    dialog.SetDlgItemText(1006, path);
    last_picture_folder = folder_of(path);
}

std::string folder_of(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    // "pics/a/b.gif" gives "pics/a"; a bare file name gives an empty folder.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}
