/*
 * Builds the records kept for pictures, Flash files, pull files and click-tos from their sources.
 * Each builder starts from default fields and calls init_object_record, which fills the source,
 * the pulled flag and the title. The pull-file and click-to builders nest these records. A
 * click-to first overwrites its pull-file base through a base reference and then sets its target.
 */
#include "objects/object_records.h"

#include "core/files/path_parts.h"
#include "core/files/file_text.h"
#include "core/markup/html_tag.h"
#include "core/vocab/pull_placeholders.h"

#include <strings.h>

namespace shell {

void init_object_record(object_record& record, std::string_view source, std::int32_t pulled)
{
    record.source = source;
    record.pulled = pulled;
    const core::path_parts parts(source);
    // A null name from path_parts gives an empty title.
    const char* name = parts.name(true);
    std::string title = name ? name : "";
    constexpr auto prefix = core::pull_placeholder_prefix;
    // The test ignores case, but cstring_replace_all removes the prefix only as written. So "[pull
    // name=a.gif]" gives "a.gif]" and then "a.gif", while "[PULL NAME=a.gif]" loses only its
    // closing bracket.
    if (title.size() >= prefix.size() && ::strncasecmp(title.c_str(), prefix.data(), prefix.size()) == 0) {
        core::cstring_replace_all(title, prefix, "");
        if (!title.empty())
            title.pop_back();
    }
    record.title = title;
}

object_record construct_object_record_from_source(std::string_view source, std::int32_t pulled)
{
    object_record record;
    init_object_record(record, source, pulled);
    return record;
}

flash_record construct_flash_record_from_source(std::string_view source, std::int32_t pulled)
{
    return construct_object_record_from_source(source, pulled);
}

picture_record construct_picture_record_from_source(std::string_view source, std::string_view alternate_text,
    std::int32_t pulled)
{
    picture_record record;
    init_object_record(record, source, pulled);
    record.alternate_text = alternate_text;
    return record;
}

pullfile_record construct_pullfile_record_from_source(std::string_view pull_source, std::int32_t pull_pulled,
    std::string_view picture_source, std::string_view picture_text, std::int32_t picture_pulled,
    std::int32_t show_size)
{
    return {construct_object_record_from_source(pull_source, pull_pulled),
        construct_picture_record_from_source(picture_source, picture_text, picture_pulled), show_size};
}

pullfile_record construct_pullfile_record_from_link(std::string_view source, std::int32_t pulled)
{
    return {construct_object_record_from_source(source, pulled), {}, 0};
}

clickto_record construct_clickto_record_from_target(bool make_page, std::string_view target,
    std::string_view picture_source, std::string_view picture_text, std::int32_t picture_pulled, int page_number,
    const clickto_page_writer& write_page)
{
    // write_page is called only with make_page, so it may be null otherwise. The writer gets the
    // untrimmed target, and only the stored target is trimmed.
    const std::string source = make_page ? write_page(target, page_number) : std::string(target);
    clickto_record record;
    // Assigning through the base reference fills file, picture and show_size, and leaves target to
    // the next line. The page's pulled flag is fixed at 0.
    static_cast<pullfile_record&>(record)
        = construct_pullfile_record_from_source(source, 0, picture_source, picture_text, picture_pulled, 0);
    record.target = core::trim_view(target);
    return record;
}

clickto_record construct_clickto_record_from_link(std::string_view source, std::int32_t pulled)
{
    clickto_record record;
    // A linked click-to has an empty picture and show_size 0, and its untrimmed source doubles as
    // the target.
    static_cast<pullfile_record&>(record) = construct_pullfile_record_from_link(source, pulled);
    record.target = source;
    return record;
}

}
