#include "conversion/text_import/linkifier.h"

#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/util/strings.h"

#include <algorithm>
#include <array>
#include <istream>
#include <string_view>

namespace conversion {

namespace {

constexpr std::array<std::string_view, 6> link_prefixes {"ftp://", "gopher://", "http://", "https://", "mailto:", "www."};
constexpr std::string_view mailto_prefix = "mailto:";
// An address is often written in angle brackets; the words are markup text, so they come as
// references.
constexpr std::string_view angle_open = "&lt;";
constexpr std::string_view angle_close = "&gt;";

// What stands in front of an address without belonging to it: "(" or an opening angle bracket.
std::string_view opener_of(std::string_view word)
{
    if (word.starts_with('('))
        return word.substr(0, 1);
    if (word.starts_with(angle_open))
        return angle_open;
    return {};
}

std::size_t count_of(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

bool has_link_prefix(std::string_view word)
{
    for (auto prefix : link_prefixes) {
        if (core::starts_with_ignoring_case(word, prefix))
            return true;
    }
    return false;
}

// Whether the address names where it leads: a server for the "//" forms, one "@" with text
// on both sides for a mail address.
bool can_be_split(std::string_view url)
{
    if (core::starts_with_ignoring_case(url, mailto_prefix)) {
        const auto address = url.substr(mailto_prefix.size());
        const auto at = address.find('@');
        return at != std::string_view::npos && at > 0 && at + 1 < address.size()
            && address.find('@', at + 1) == std::string_view::npos;
    }
    return core::url_parts_init(url).parsed;
}

// How many bytes at the address's end belong to the sentence around it rather than to the
// address (0: none): a full stop, comma, colon, semicolon (not one ending a character
// reference the text's mapping wrote), question or exclamation mark, or an unmatched ')' or
// closing angle bracket.
std::size_t sentence_end_size(std::string_view url)
{
    if (url.ends_with(angle_close))
        return count_of(url, angle_open) < count_of(url, angle_close) ? angle_close.size() : 0;
    const char last = url.back();
    if (last == ')')
        return std::count(url.begin(), url.end(), '(') < std::count(url.begin(), url.end(), ')') ? 1 : 0;
    if (last == ';') {
        for (std::string_view reference : {"&amp;", "&lt;"})
            if (url.ends_with(reference))
                return 0;
        return 1;
    }
    return std::string_view(".,:!?").find(last) != std::string_view::npos ? 1 : 0;
}

}

bool link_word_target(std::string& word)
{
    if (word.size() < 5)
        return false;
    const std::string opener(opener_of(word));
    const std::string_view inner = std::string_view(word).substr(opener.size());
    if (word.find('@') != std::string::npos && !has_link_prefix(inner)) {
        word = opener + std::string(mailto_prefix) + std::string(inner);
        return true;
    }
    if (inner.empty() || std::string_view("fghhmw").find(inner.front()) == std::string_view::npos)
        return false;
    if (!has_link_prefix(inner))
        return false;
    if (core::starts_with_ignoring_case(inner, "www."))
        word.insert(opener.size(), "http://");
    return true;
}

std::string linkify_word(std::istream& words)
{
    std::string word;
    if (!(words >> word))
        return word;
    // The words as read: a joined "mailto:" keeps its blank when it makes no link.
    std::string as_read = word;
    if (core::equal_ignoring_case(word, mailto_prefix)) {
        std::string address;
        if (words >> address) {
            word += address;
            as_read += ' ' + address;
        }
    }
    std::string url = word;
    if (!link_word_target(url))
        return as_read;

    const std::string opener(opener_of(url));
    std::string shown = word;
    url.erase(0, opener.size());
    if (shown.starts_with(opener))
        shown.erase(0, opener.size());
    // What ends the sentence around the address stays after the link: punctuation, and a
    // closing parenthesis or angle bracket that closes none opened inside the address.
    std::string after;
    for (std::size_t size; !url.empty() && (size = sentence_end_size(url)) != 0;) {
        const auto end = url.substr(url.size() - size);
        after.insert(0, end);
        if (shown.ends_with(end))
            shown.erase(shown.size() - size);
        url.erase(url.size() - size);
    }
    if (!can_be_split(url))
        return as_read;
    return opener + "<a href=\"" + core::escape_attribute_value(url) + "\">" + shown + "</a>" + after;
}

}
