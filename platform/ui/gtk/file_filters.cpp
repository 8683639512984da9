/*
 * Turns a filter string of alternating names and pattern lists into the file dialog's filters, and
 * appends a default extension to a chosen path that has none. The text is split on '|' into name
 * and pattern pairs, and each pattern list is split on ';' and trimmed.
 */
#include "platform/ui/gtk/file_filters.h"

namespace platform::ui::gtk {

namespace {

// Every separator makes a cut, so empty pieces are kept: "a||b" gives "a", "", "b", and an empty
// text gives one empty piece.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}

std::vector<file_filter> parse_file_filters(std::string_view filter)
{
    std::vector<file_filter> filters;
    const auto parts = split(filter, '|');
    // Parts are read two at a time, so a trailing name with no pattern part after it is never
    // read; "A|*.a||" gives the pair A and *.a, then the empty pair stops the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break; // the closing "||"
        file_filter entry;
        entry.name = parts[i];
        for (auto& pattern : split(parts[i + 1], ';')) {
            // A pattern of spaces only is skipped; any other loses its leading and trailing
            // spaces, so " *.b " becomes "*.b".
            const auto first = pattern.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            entry.patterns.push_back(pattern.substr(first, pattern.find_last_not_of(' ') - first + 1));
        }
        // A name whose patterns are all blank adds no filter.
        if (!entry.patterns.empty())
            filters.push_back(std::move(entry));
    }
    return filters;
}

std::string with_default_extension(const std::string& path, std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    const auto slash = path.rfind('/');
    const auto name_start = slash == std::string::npos ? 0 : slash + 1;
    // The path is returned as it is when there is no extension to add, when it ends in '/', or
    // when its file name has a dot anywhere: "dir.x/file" gains the extension, but "a/.hidden"
    // does not.
    if (extension.empty() || name_start >= path.size() || path.find('.', name_start) != std::string::npos)
        return path;
    return path + "." + std::string(extension);
}

}
