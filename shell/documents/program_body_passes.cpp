/*
 * Adapts the off-screen page loader and the open message's object maps to the body transforms'
 * passes. The page passes forward to the editing functions on the held page services and count as
 * done only when those return zero; without services they trace and fail. Each object lookup asks
 * `objects()` again, so a message closed between conversions gives no record instead of one from
 * maps that are gone. Pull files and click-tos are looked up in their own maps by number.
 */
#include "shell/documents/program_body_passes.h"

#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/url/file_url.h"

namespace shell {

namespace {

// The record under the number in one of the maps; null when there is none, or no maps.
template <class Map>
const typename Map::mapped_type* record_of(const object_maps* objects, Map object_maps::*map, int number)
{
    // With no maps there is no record, so callers need not test the object source themselves.
    if (!objects)
        return nullptr;
    // The pointer to member picks the pull-file or click-to map, so one lookup serves both; the
    // returned pointer is valid only while those maps are.
    auto found = (objects->*map).find(number);
    return found == (objects->*map).end() ? nullptr : &found->second;
}

}

bool ProgramBodyPasses::reparse_html_text_pass(std::string& text)
{
    if (!page_services_) {
        TRACE_LOG("ProgramBodyPasses::reparse_html_text_pass() -- no page loader\n");
        return false;
    }
    // The text is rewritten in place; any non-zero status from the editing pass is a failure.
    return editing::reparse_html_text_pass(*page_services_, text) == 0;
}

bool ProgramBodyPasses::reparse_html_alignment_pass(std::string& text, bool flag)
{
    if (!page_services_) {
        TRACE_LOG("ProgramBodyPasses::reparse_html_alignment_pass() -- no page loader\n");
        return false;
    }
    // The editing pass takes the flag as the integer 1 or 0.
    return editing::reparse_html_alignment_pass(*page_services_, text, flag ? 1 : 0) == 0;
}

std::optional<std::string> ProgramBodyPasses::get_page_text(const std::string& path)
{
    if (!page_services_) {
        TRACE_LOG("ProgramBodyPasses::get_page_text() -- no page loader\n");
        return std::nullopt;
    }
    std::string text;
    // The path is made a file URL before the loader reads it, and the text is returned only when
    // the status is zero.
    if (editing::get_page_text(*page_services_, core::make_file_url(path), text) != 0)
        return std::nullopt;
    return text;
}

std::optional<std::string> ProgramBodyPasses::find_pull_name(int kind, int number) const
{
    // The maps are fetched once, so both branches below look in the same ones.
    const auto* objects = this->objects();
    const pullfile_record* record = nullptr;
    if (kind == core::pullfile)
        record = record_of(objects, &object_maps::pullfiles, number);
    else if (kind == core::clickto)
        record = record_of(objects, &object_maps::clicktos, number);
    // A kind other than pullfile or clickto leaves the record null and gives nothing.
    if (!record)
        return std::nullopt;
    return record->file.title.str();
}

std::optional<std::string> ProgramBodyPasses::find_pull_name_by_placeholder(std::string_view placeholder) const
{
    const auto* objects = this->objects();
    if (!objects)
        return std::nullopt;
    // Pull files are searched before click-tos, so a title present in both gives the pull file's;
    // the name returned is the stored title in its own case, not the placeholder's.
    for (const auto& [number, record] : objects->pullfiles)
        if (core::equal_ignoring_case(record.file.title, placeholder))
            return record.file.title.str();
    for (const auto& [number, record] : objects->clicktos)
        if (core::equal_ignoring_case(record.file.title, placeholder))
            return record.file.title.str();
    return std::nullopt;
}

std::optional<conversion::object_text_lookup::pull_file> ProgramBodyPasses::find_pull_file(int number) const
{
    const auto* record = record_of(objects(), &object_maps::pullfiles, number);
    if (!record)
        return std::nullopt;
    // The pull file's title goes with the alternate text of the picture that shows it.
    return pull_file {record->file.title.str(), record->picture.alternate_text.str()};
}

std::optional<std::string> ProgramBodyPasses::find_clickto_text(int number) const
{
    const auto* record = record_of(objects(), &object_maps::clicktos, number);
    if (!record)
        return std::nullopt;
    return record->target.str();
}

}
