/*
 * Searches markup text without regard to ASCII case: text_at tests for a match at one position,
 * find_text scans for the next match, and replace_text uses find_text to swap every match. The
 * first byte of the wanted text must match exactly, with its case; only the later bytes are
 * compared ignoring case.
 */
#include "conversion/view_text/find_text.h"

#include "core/markup/ascii.h"

#include <cstring>

namespace conversion {

bool text_at(std::string_view text, std::size_t at, std::string_view what)
{
    // The size test comes before the index, since at may equal text.size() and what.size() - 1
    // bytes must still fit after it.
    if (what.empty() || at > text.size() || what.size() > text.size() - at || text[at] != what[0])
        return false;
    return core::equal_ignoring_case(text.substr(at + 1, what.size() - 1), what.substr(1));
}

std::size_t find_text(std::string_view text, std::string_view what, std::size_t from)
{
    if (what.empty() || what.size() > text.size())
        return std::string_view::npos;
    // The first byte by memchr, the second of either case at once, the rest only then: most
    // texts begin with "<", which the markup has everywhere.
    const std::size_t last = text.size() - what.size();
    const char second = what.size() > 1 ? core::ascii_lower(what[1]) : '\0';
    while (from <= last) {
        const void* hit = std::memchr(text.data() + from, what[0], last - from + 1);
        if (!hit)
            return std::string_view::npos;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        // memchr has already matched the first byte. For "<b" searched in "x<B", memchr stops at
        // 1, text[2] 'B' lowers to 'b', and the empty rest compares equal, so 1 is returned.
        if (what.size() == 1
            || (core::ascii_lower(text[at + 1]) == second
                && core::equal_ignoring_case(text.substr(at + 2, what.size() - 2), what.substr(2))))
            return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

std::string replace_text(std::string_view text, std::string_view what, std::string_view with)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Each search starts after the end of the last match, so matches never overlap: replacing "aa"
    // in "aaa" swaps once and keeps the last "a".
    for (std::size_t at = find_text(text, what); at != std::string_view::npos; at = find_text(text, what, from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + what.size();
    }
    out.append(text, from);
    return out;
}

std::string_view trim_blanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}
