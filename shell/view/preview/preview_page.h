#pragma once

// The pages the previews show: the text preview's page, a page's title, and the default
// font put around a page's body content. Pure functions of their texts.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The editor's default font as a preview shows it: no face when empty, no size when 0.
struct preview_font {
    std::string face;
    int points = 0;
};

// The page's title set: the text of its TITLE element replaced, else a TITLE put after the
// HEAD tag, else a HEAD with it after the HTML tag, else both put in front. The tags are
// found whatever their case or attributes; the title goes in as text. An empty title changes
// nothing.
std::string set_page_title(std::string_view html, std::string_view title);

// The text preview: the message text (already markup) in a white BODY whose style carries
// the default face and size, under the title.
std::string text_preview_page(std::string_view text, std::string_view title, const preview_font& font);

// The 1-based position of the size in the font-size list: an entry equal to it, else the
// nearest under 100 points away (the first of equals); 0 when none qualifies.
int font_size_index(int points, const std::vector<int>& sizes);

// The page with the content of each BODY wrapped in a FONT element of the default face and
// size (its position in `sizes`; no size attribute when it has none there); the page's own
// bytes stay as they are around what is added. Without a face and a size, or without a BODY,
// the page is unchanged.
std::string apply_default_font(std::string_view html, const preview_font& font, const std::vector<int>& sizes);

}
