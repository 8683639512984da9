/*
 * Checks the catalogue from make_system_font_catalogue against whatever fonts the machine has.
 * Every expectation is a relation (sorted, a subset, wider, in range), and a family is named only
 * where the test first finds it present. Each test makes its own catalogue.
 */
#include "platform/gfx/font_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(SystemFontCatalogue, FamiliesSortedOnceAndOutlineOnesAmongThem)
{
    auto fonts = platform::gfx::make_system_font_catalogue();
    auto all = fonts->families(false);
    auto outline = fonts->families(true);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // On a sorted list, adjacent_find returns end() only when no name repeats. The binary_search
    // below also depends on that sorted order.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_LE(outline.size(), all.size());
    for (const auto& family : outline)
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), family)) << family;
    // Only the first outline family's styles are checked, and a machine without outline fonts
    // skips this block.
    if (!outline.empty()) {
        auto styles = fonts->styles(outline.front());
        ASSERT_FALSE(styles.empty()) << outline.front();
        for (const auto& style : styles) {
            EXPECT_FALSE(style.name.empty());
            EXPECT_GE(style.weight, 1);
            EXPECT_LE(style.weight, 1000);
        }
    }
    // An unknown family yields an empty list rather than an error.
    EXPECT_TRUE(fonts->styles("No Such Family 4711").empty());
}

// A chosen font keeps its face, weight and slant: each style offered is one of those apart,
// the regular one first ("Book", not the "Condensed" that a family lists beside it).
TEST(SystemFontCatalogue, EachStyleOfAFamilyIsItsOwnWeightAndSlantRegularFirst)
{
    auto fonts = platform::gfx::make_system_font_catalogue();
    for (const auto& family : fonts->families(true)) {
        const auto styles = fonts->styles(family);
        for (std::size_t i = 0; i < styles.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(styles[i].weight == styles[j].weight && styles[i].italic == styles[j].italic)
                    << family << ": " << styles[j].name << " and " << styles[i].name;
            // With a non-italic first style, its distance from weight 400 must not exceed any
            // later style's: 400 then 700 passes, but 300 then 400 fails (100 > 0).
            if (i > 0 && !styles[0].italic)
                EXPECT_LE(std::abs(styles[0].weight - 400), std::abs(styles[i].weight - 400)) << family;
        }
        if (family == "DejaVu Serif" && !styles.empty())
            EXPECT_EQ(styles.front().name, "Book");
    }
}

TEST(SystemFontCatalogue, LongerTextsAreWider)
{
    auto fonts = platform::gfx::make_system_font_catalogue();
    int one = fonts->text_width("Sans", 13, "Default");
    int two = fonts->text_width("Sans", 13, "DefaultDefault");
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_EQ(fonts->text_width("Sans", 13, ""), 0);
}

}
