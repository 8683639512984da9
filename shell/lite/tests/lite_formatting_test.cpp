/*
 * Checks the lite view's pure formatting helpers with fixed inputs. It covers how toolbar command
 * ids map to the component's commands, how the font colour table and caret colour matching behave,
 * how colours are written as HTML, when an enclosing heading blocks Bold, and how font size
 * entries convert to and from HTML sizes.
 */
#include "shell/lite/lite_formatting.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(LiteFormatting, CommandsMapToTheComponentsCommands)
{
    struct row {
        int id;
        std::optional<int> command;
    };
    // Ids paired with std::nullopt must map to no component command at all, rather than to some
    // default command.
    for (auto [id, command] : {row {32781, std::nullopt}, row {32782, 28}, row {32784, 57}, row {32787, 46},
             row {32789, 48}, row {32790, 60}, row {32791, 47}, row {32792, std::nullopt}})
        EXPECT_EQ(formatting_component_command(id), command) << id;
}

TEST(LiteFormatting, TheCaretsColourChecksAutomaticBeforeAnEqualPaletteEntry)
{
    // The window text is black here, as is the first named colour.
    const auto table = font_colour_table(0x000000);
    // The table's key is the menu command id and its value is a COLORREF, so the low byte is red.
    ASSERT_EQ(table.size(), 17u);
    EXPECT_EQ(table.at(32945), 0x000080u) << "Maroon as a COLORREF";
    EXPECT_EQ(table.at(32959), 0xFFFFFFu) << "White";
    // Black equals both the window text and a palette entry, and the Automatic command 32943 must
    // win that tie.
    EXPECT_EQ(matching_colour_command(table, 0x000000), 32943);
    EXPECT_EQ(matching_colour_command(table, 0x0000FF), 32953) << "Red";
    EXPECT_EQ(matching_colour_command(table, 0x123456), std::nullopt);
    // Another window-text colour still checks Automatic for itself only.
    const auto grey_text = font_colour_table(0x808080);
    EXPECT_EQ(matching_colour_command(grey_text, 0x808080), 32943);
    // Once the window text is grey, black is no longer Automatic and falls to its own palette
    // entry, 32944.
    EXPECT_EQ(matching_colour_command(grey_text, 0x000000), 32944);
}

TEST(LiteFormatting, ColoursAreWrittenRedGreenBlue)
{
    // The COLORREF's low byte is written first. Worked through: 0x0005AB12 has red 12, green AB
    // and blue 05, which gives "#12AB05".
    EXPECT_EQ(html_colour(0x0005AB12), "#12AB05");
    EXPECT_EQ(html_colour(0x00FF0000), "#0000FF");
    EXPECT_EQ(html_colour(0xFFFFFFFF), "#FFFFFF") << "the high byte is no colour";
}

TEST(LiteFormatting, BoldStopsAtTheFirstCellOrHeadingUpwards)
{
    struct row {
        std::vector<std::string> tags;
        bool blocked;
    };
    // Each list is read from the innermost tag outwards, and the first cell or heading met decides
    // the answer. In {"B","H2","TD"} the H2 comes first, so Bold is blocked. Tag case does not
    // matter ("h6" blocks). "caption" stops the climb as a cell does. "H7" and "H0" are not
    // headings, and an empty chain blocks nothing.
    for (const auto& [tags, blocked] : std::vector<row> {{{"B", "H2", "TD", "BODY"}, true},
             {{"TD", "H2", "BODY"}, false}, {{"span", "h6"}, true}, {{"caption", "H1"}, false}, {{"P", "BODY", "H3"}, false},
             {{"H7", "H0", "BODY"}, false}, {{}, false}}) {
        EXPECT_EQ(heading_blocks_bold(tags), blocked) << (tags.empty() ? std::string("none") : tags.front());
    }
}

TEST(LiteFormatting, FontSizeEntriesAndHtmlSizes)
{
    // Only listed entries convert: "18" gives 5 and "8" gives 1. "11" and the empty string give
    // nothing. In the other direction only HTML sizes 1 to 7 have an entry, so 0 and 8 give
    // nothing.
    EXPECT_EQ(html_size_of_entry("18"), 5);
    EXPECT_EQ(html_size_of_entry("8"), 1);
    EXPECT_EQ(html_size_of_entry("11"), std::nullopt);
    EXPECT_EQ(html_size_of_entry(""), std::nullopt);
    EXPECT_EQ(entry_of_html_size(3), "12");
    EXPECT_EQ(entry_of_html_size(7), "36");
    EXPECT_EQ(entry_of_html_size(0), std::nullopt);
    EXPECT_EQ(entry_of_html_size(8), std::nullopt);
}
