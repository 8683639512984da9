#include "conversion/view_text/find_text.h"
#include "conversion/view_text/text_rewriters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace conversion {

namespace {

using replacement = std::pair<std::string_view, std::string_view>;

// Replaces, at each byte, the first pair whose text stands there; `exact` compares the whole
// text with case, else by the text search.
// Every text of the pairs begins with the same byte, so the text runs up to the next such
// byte go across at once.
template <std::size_t N>
std::string replace_each(std::string_view text, const std::array<replacement, N>& pairs, bool exact)
{
    const char lead = pairs[0].first[0];
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    for (std::size_t at = text.find(lead); at != std::string_view::npos; at = text.find(lead, i)) {
        out.append(text, i, at - i);
        i = at;
        bool replaced = false;
        for (const auto& [what, with] : pairs) {
            if (exact ? text.substr(i, what.size()) == what : text_at(text, i, what)) {
                out += with;
                i += what.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    out.append(text, i);
    return out;
}

constexpr std::array<replacement, 4> entities {{{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}};
constexpr std::array<replacement, 4> emphasis {
    {{"<strong>", "<b>"}, {"</strong>", "</b>"}, {"<em>", "<i>"}, {"</em>", "</i>"}}};
static_assert(std::all_of(entities.begin(), entities.end(), [](const replacement& r) { return r.first[0] == '&'; }));
static_assert(std::all_of(emphasis.begin(), emphasis.end(), [](const replacement& r) { return r.first[0] == '<'; }));

}

void decode_inline_markup(std::string& text)
{
    // Two scans: a "<" decoded from "&lt;" may begin a STRONG or EM tag of the second.
    text = replace_each(replace_each(text, entities, true), emphasis, false);
}

void remove_tags_named(std::string& text, std::string_view name)
{
    std::string opening = "<";
    opening += name;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = find_text(text, opening); at != std::string::npos; at = find_text(text, opening, from)) {
        const std::size_t close = text.find('>', at);
        if (close == std::string::npos)
            break;
        out.append(text, from, at - from);
        from = close + 1;
    }
    out.append(text, from);
    text = std::move(out);
}

}
