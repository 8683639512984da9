/*
 * Small text and path helpers: a table of body-part markers, an in-place replace that returns its
 * argument for chaining, and extension editing through core::file_path. Removing an extension is
 * replacing it with an empty one.
 */
#include "objects/shell_text.h"

#include "core/files/file_text.h"

#include <array>

namespace shell {

std::string_view body_part_marker(int kind, bool end)
{
    static constexpr std::array<std::array<std::string_view, 2>, 3> markers {{
        {"@@HTML_BODY_PART@@", "@@HTML_BODY_PART_END@@"},
        {"@@HTMLLITE_BODY_PART@@", "@@HTMLLITE_BODY_PART_END@@"},
        {"@@TXT_BODY_PART@@", "@@TXT_BODY_PART_END@@"},
    }};
    // A kind outside 0 to 2 gives an empty view rather than indexing past the table.
    if (kind < 0 || kind >= static_cast<int>(markers.size()))
        return {};
    return markers[static_cast<std::size_t>(kind)][end ? 1 : 0];
}

std::string& replace_all(std::string& text, std::string_view from, std::string_view to, std::size_t start, std::size_t end)
{
    core::cstring_replace_all(text, from, to, start, end);
    return text;
}

std::string replace_extension(std::string_view path, std::string_view extension)
{
    core::file_path file(std::string {path});
    file.set_extension(extension);
    return file.path();
}

std::string remove_extension(std::string_view path)
{
    // The empty extension makes set_extension drop the old one, and a path without an extension
    // comes back as it was.
    return replace_extension(path, {});
}

}
