/*
 * Maps the lite editor's command ids and font-size entries to the values they stand for, and back.
 * Command ids index fixed tables by their offset from the first id. Colours are kept as COLORREF
 * values and turned into page text by html_colour. Font sizes go through the frame's font_sizes
 * list, where an entry's position gives its HTML size.
 */
#include "shell/lite/lite_formatting.h"

#include "core/markup/ascii.h"
#include "shell/frames/html_lite_wizard_frame.h"

#include <array>
#include <cstdio>

namespace shell {

std::optional<int> formatting_component_command(int id)
{
    // Bold, Italic, Underline, Center, Left, Right, Increase Indent, Decrease Indent,
    // Bullet, Numbered List.
    static constexpr std::array<int, 10> commands {28, 43, 57, 44, 45, 46, 42, 48, 60, 47};
    if (id < ID_FORMAT_BOLD || id > ID_FORMAT_NUMBERED_LIST)
        return std::nullopt;
    // The offset from Bold picks the entry: 32782 gives index 0 and command 28, and 32791 gives
    // index 9 and command 47.
    return commands[static_cast<std::size_t>(id - ID_FORMAT_BOLD)];
}

std::map<int, std::uint32_t> font_colour_table(std::uint32_t window_text)
{
    // Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver, Gray, Red, Lime, Yellow,
    // Blue, Fuchsia, Aqua, White.
    static constexpr std::array<std::uint32_t, 16> named {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    std::map<int, std::uint32_t> table {{ID_COLOR_AUTOMATIC, window_text}};
    for (std::size_t i = 0; i < named.size(); ++i)
        table[ID_COLOR_AUTOMATIC + 1 + static_cast<int>(i)] = named[i];
    return table;
}

std::optional<int> matching_colour_command(const std::map<int, std::uint32_t>& table, std::uint32_t colour)
{
    // Automatic is tried first, so with black window text, where both it and Black hold 0, the
    // caret's colour checks automatic. The map iterates in ascending id order, so any other
    // duplicate colour returns its lowest id.
    if (auto automatic = table.find(ID_COLOR_AUTOMATIC); automatic != table.end() && automatic->second == colour)
        return ID_COLOR_AUTOMATIC;
    for (const auto& [command, value] : table) {
        if (value == colour)
            return command;
    }
    return std::nullopt;
}

std::string html_colour(std::uint32_t colour)
{
    char text[8];
    // COLORREF keeps red in the low byte, so the bytes are written low first: 0x0000FF (Red)
    // becomes "#FF0000".
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

bool heading_blocks_bold(const std::vector<std::string>& tags_upward)
{
    for (const auto& tag : tags_upward) {
        const bool heading = tag.size() == 2 && (tag[0] == 'H' || tag[0] == 'h') && tag[1] >= '1' && tag[1] <= '6';
        if (heading)
            return true;
        // For ["B", "H2", "BODY"] the walk stops at H2 and gives true; for ["TD", "H1"] it stops
        // at TD and gives false. "H7" is no heading, and the walk goes on past it.
        for (const char* stop : {"BODY", "CAPTION", "TD", "TH"}) {
            if (core::equal_ignoring_case(tag, stop))
                return false;
        }
    }
    return false;
}

std::optional<int> html_size_of_entry(std::string_view entry)
{
    const auto& sizes = CHTMLLiteWizardFrame::font_sizes();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The whole text is compared with the size's decimal form, so " 18" or "18.0" is no entry;
        // position i gives HTML size i + 1.
        if (entry == std::to_string(sizes[i]))
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::optional<std::string> entry_of_html_size(int html_size)
{
    const auto& sizes = CHTMLLiteWizardFrame::font_sizes();
    if (html_size < 1 || html_size > static_cast<int>(sizes.size()))
        return std::nullopt;
    return std::to_string(sizes[static_cast<std::size_t>(html_size - 1)]);
}

}
