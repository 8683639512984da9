// Any bytes as a page through the previews' title setter and default font. The first byte picks
// the font (bit 0 a face, bit 1 a size; bit 2 a size of no entry), the page is the rest with
// every 0x01 byte taken out, so what the functions add (marked by a 0x01 in the face and the
// title) is told apart from the page's own bytes. Both results hold the page unchanged around
// what they added: the title in one of its four places, or in place of an old title's text
// that holds no "</title>"; FONT elements only after BODY start tags and before BODY end tags.
#include "core/markup/ascii.h"
#include "shell/view/preview/preview_page.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const std::string title = "T\x01<&>";
const std::string written_title = "T\x01&lt;&amp;&gt;";

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool title_placed(std::string_view page, const std::string& result)
{
    const auto at = result.find(written_title);
    if (at == std::string::npos || result.find(written_title, at + 1) != std::string::npos)
        return false;
    // Inserted with its tags.
    for (const std::string_view opening : {"<html><head><title>", "<head><title>", "<title>"}) {
        const std::string closing = opening == "<title>" ? "</title>" : "</title></head>";
        if (at < opening.size() || result.compare(at - opening.size(), opening.size(), opening) != 0
            || result.compare(at + written_title.size(), closing.size(), closing) != 0)
            continue;
        const auto begin = at - opening.size();
        std::string without = result.substr(0, begin) + result.substr(at + written_title.size() + closing.size());
        if (without == page)
            return true;
    }
    // In place of an old title's text.
    const std::string_view before(result.data(), at);
    const std::string_view after(result.data() + at + written_title.size(), result.size() - at - written_title.size());
    if (page.size() < before.size() + after.size() || !starts_with(page, before)
        || page.substr(page.size() - after.size()) != after)
        return false;
    const auto old = page.substr(before.size(), page.size() - before.size() - after.size());
    return core::find_ignoring_case(old, "</title>") == std::string_view::npos && !before.empty() && before.back() == '>';
}

bool font_placed(std::string_view page, const std::string& result, const std::string& opening)
{
    const std::string closing = "</font>";
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < result.size()) {
        // An added element where the page's own bytes do not read the same.
        const std::string_view rest = std::string_view(result).substr(j);
        if (starts_with(rest, opening) && !starts_with(page.substr(i), opening)) {
            j += opening.size();
        } else if (starts_with(rest, closing) && !starts_with(page.substr(i), closing)) {
            j += closing.size();
        } else if (i < page.size() && page[i] == result[j]) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    return i == page.size();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string page;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] != 0x01)
            page += static_cast<char>(data[i]);
    }
    if (!title_placed(page, shell::set_page_title(page, title)) || shell::set_page_title(page, "") != page)
        std::abort();

    shell::preview_font font;
    if (data[0] & 1)
        font.face = "F\x01'x";
    if (data[0] & 2)
        font.points = data[0] & 4 ? 500 : 12;
    const std::vector<int> sizes {8, 10, 12, 14, 18, 24, 36};
    std::string opening = "<font ";
    if (!font.face.empty())
        opening += "face='F\x01&#39;x' ";
    if (font.points == 12)
        opening += "size='3' ";
    opening += ">";
    const auto result = shell::apply_default_font(page, font, sizes);
    if (font.face.empty() && font.points == 0 ? result != page : !font_placed(page, result, opening))
        std::abort();
    return 0;
}
