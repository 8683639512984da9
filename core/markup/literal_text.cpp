/*
 * Finds where the content of an XMP or PLAINTEXT element ends, by scanning for the first matching
 * end tag, and tells whether literal text begins with a line end that a PRE would drop.
 */
#include "core/markup/literal_text.h"

#include "core/markup/ascii.h"

namespace core {

bool holds_literal_text(std::string_view name)
{
    return equal_ignoring_case(name, "XMP") || equal_ignoring_case(name, "PLAINTEXT");
}

literal_text_extent find_literal_text_end(std::string_view text, std::size_t from, std::string_view name)
{
    const literal_text_extent to_the_end {text.size(), text.size()};
    // PLAINTEXT, or a start at or past the end, runs to the end of the text.
    if (from >= text.size() || equal_ignoring_case(name, "PLAINTEXT"))
        return to_the_end;
    for (std::size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 2)) {
        const std::size_t after_name = at + 2 + name.size();
        // Later "</" lie further on, so once the name reaches the last byte, none can match.
        if (after_name >= text.size())
            break;
        const char c = text[after_name];
        if (!equal_ignoring_case(text.substr(at + 2, name.size()), name)
            || (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '/' && c != '>'))
            continue;
        const std::size_t close = text.find('>', after_name);
        // For example, "</xmp" at 10 with ">" at 15 gives {10, 16}.
        return {at, close == std::string_view::npos ? text.size() : close + 1};
    }
    return to_the_end;
}

bool loses_first_line_end_in_pre(std::string_view content)
{
    return !content.empty() && (content.front() == '\n' || content.front() == '\r');
}

}
