#pragma once

// The pure tables and rules of the HTML-lite editor's formatting: which editing-component
// command a formatting command sends, the font colours and which one the caret's colour
// checks, the Bold rule inside headings, the colour text of the page, and the font sizes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr int ID_FORMAT_BOLD = 32782;
inline constexpr int ID_FORMAT_DECREASE_INDENT = 32789;
inline constexpr int ID_FORMAT_NUMBERED_LIST = 32791;
inline constexpr int ID_BACK_COLOR_FIRST = 32962; // "Black"
inline constexpr int ID_BACK_COLOR_MORE = 32978;  // "More Colors..."
inline constexpr int ID_LINE_BREAK = 32817;
inline constexpr int ID_LITE_PREVIEW = 32822;
inline constexpr int ID_FORMATTING_MARKS = 32988;

// The editing component's command of a formatting command 32782-32791 (Bold ... Numbered
// List); none for another id.
std::optional<int> formatting_component_command(int id);

// The font colours by command, as COLORREF values (0x00BBGGRR): 32943 the window-text
// colour, 32944-32959 the sixteen named colours from Black to White.
std::map<int, std::uint32_t> font_colour_table(std::uint32_t window_text);

// The command the caret's colour checks: 32943 when it is the window-text colour, else the
// first command of that colour; none for a colour not in the table.
std::optional<int> matching_colour_command(const std::map<int, std::uint32_t>& table, std::uint32_t colour);

// A COLORREF as the page writes colours: "#RRGGBB", upper-case digits.
std::string html_colour(std::uint32_t colour);

// Bold is unavailable inside a heading: walking up from the selection's parent (tag names
// in that order), the walk stops at the first BODY, CAPTION, TD, TH or H1-H6 (case
// ignored); true when it stopped at a heading.
bool heading_blocks_bold(const std::vector<std::string>& tags_upward);

// The font-size box's entries (points of the HTML sizes 1-7) and their HTML sizes: "18"
// gives 5; none for a text that is no entry. The entry of an HTML size: 3 gives "12"; none
// outside 1-7.
std::optional<int> html_size_of_entry(std::string_view entry);
std::optional<std::string> entry_of_html_size(int html_size);

}
