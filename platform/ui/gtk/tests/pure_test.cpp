// What the screen works out without the toolkit: labels, shortcuts, file filters, the grid
// of a template without places, the choice of screen, the comparison of pictures.

#include "platform/ui/dialog_units.h"
#include "platform/ui/gtk/dialog_layout.h"
#include "platform/ui/gtk/file_filters.h"
#include "platform/ui/gtk/labels.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

namespace platform::ui::gtk {
namespace {

// A single ampersand becomes the toolkit's underscore mnemonic, a doubled one a plain ampersand,
// and an underscore already in the text is doubled so it is not read as a mnemonic. In "&&&x" the
// first pair gives "&" and the last "&x" gives "_x". Everything from a tab on, the shortcut, is
// dropped.
TEST(Labels, MnemonicsAmpersandsAndUnderscoresReadAsWritten)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        {"&File", "_File"}, {"Save &As...\tCtrl+Shift+S", "Save _As..."}, {"Fish && Chips", "Fish & Chips"},
        {"Pull_Files", "Pull__Files"}, {"&&&x", "&_x"}, {"", ""}};
    for (const auto& [text, label] : cases)
        EXPECT_EQ(mnemonic_label(text), label) << text;
    EXPECT_EQ(plain_label("Ski&p"), "Skip");
    EXPECT_EQ(plain_label("A && B\tDel"), "A & B");
}

// Modifiers become bracketed names in the order written, and a letter key is lowercased. An
// unknown modifier, a function key out of range or a missing key after "+" gives an empty name, so
// no accelerator is made.
TEST(Labels, ShortcutsBecomeAcceleratorsOrNothing)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        {"Ctrl+S", "<Control>s"}, {"Ctrl+Shift+N", "<Control><Shift>n"}, {"Alt+F4", "<Alt>F4"}, {"F1", "F1"},
        {"Del", "Delete"}, {"Ctrl+Ins", "<Control>Insert"}, {"Shift+Del", "<Shift>Delete"}, {"Ctrl++", "<Control>plus"},
        {"Hyper+X", ""}, {"F99", ""}, {"Ctrl+", ""}, {"", ""}};
    for (const auto& [shortcut, name] : cases)
        EXPECT_EQ(accelerator_name(shortcut), name) << shortcut;
    // The shortcut is whatever follows the tab in a menu text; without a tab there is none.
    EXPECT_EQ(shortcut_of("&Save\tCtrl+S"), "Ctrl+S");
    EXPECT_EQ(shortcut_of("&Save"), "");
}

// Names and patterns alternate between bars, a pattern field may list several patterns split by ";
// ", and the trailing "||" ends the list without adding an empty filter.
TEST(FileFilters, PairsInOrderWithTheirPatterns)
{
    EXPECT_EQ(parse_file_filters("Quorbis Message (*.htm)|*.htm|Pages|*.htm; *.html|All Files (*.*)|*.*||"),
        (std::vector<file_filter> {{"Quorbis Message (*.htm)", {"*.htm"}}, {"Pages", {"*.htm", "*.html"}},
            {"All Files (*.*)", {"*.*"}}}));
    EXPECT_TRUE(parse_file_filters("").empty());
    // A name whose pattern field is empty yields no filter, and the pair after it is still read.
    EXPECT_EQ(parse_file_filters("No patterns||Text|*.txt"), (std::vector<file_filter> {{"Text", {"*.txt"}}}));
}

TEST(FileFilters, TheDefaultExtensionGoesOnlyOnANameWithoutOne)
{
    EXPECT_EQ(with_default_extension("/home/a/message", "htm"), "/home/a/message.htm");
    // The extension may be given with or without its dot.
    EXPECT_EQ(with_default_extension("/home/a/message", ".htm"), "/home/a/message.htm");
    EXPECT_EQ(with_default_extension("/home/a/message.html", "htm"), "/home/a/message.html");
    // Only a dot in the last path component counts as an extension, so "a.b" in the directory does
    // not stop one being added.
    EXPECT_EQ(with_default_extension("/home/a.b/message", "htm"), "/home/a.b/message.htm");
    EXPECT_EQ(with_default_extension("/home/a/message", ""), "/home/a/message");
}

// Only kind, id and buddy are set; every other field keeps the template's defaults.
ControlTemplate control(ControlKind kind, int id, int buddy = 0)
{
    ControlTemplate made;
    made.kind = kind;
    made.id = id;
    made.buddy = buddy;
    return made;
}

// Each cell reads as control index, starting column, column span on a grid of three columns. The
// label's field and a field's own button share a row; a check box, a progress bar, a list box and
// a label not followed by a field span all three columns.
TEST(Layout, FieldsTakeTheirLabelsButtonsJoinFieldsActionsGoLast)
{
    using K = ControlKind;
    const std::vector<ControlTemplate> controls {control(K::static_text, -1), control(K::edit, 10),
        control(K::push_button, 11), control(K::check_box, 12), control(K::static_text, -1), control(K::edit, 13),
        control(K::up_down, 14, 13), control(K::static_text, -1), control(K::list_box, 15), control(K::push_button, 16),
        control(K::push_button, 17), control(K::progress, 18), control(K::push_button, 1), control(K::push_button, 19)};
    const auto plan = plan_layout(controls);
    ASSERT_EQ(plan.rows.size(), 7u);
    EXPECT_EQ(plan.rows[0], (std::vector<layout_cell> {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}));
    EXPECT_EQ(plan.rows[1], (std::vector<layout_cell> {{3, 0, 3}}));
    EXPECT_EQ(plan.rows[2], (std::vector<layout_cell> {{4, 0, 1}, {5, 1, 1}}));
    EXPECT_EQ(plan.rows[3], (std::vector<layout_cell> {{7, 0, 3}}));
    EXPECT_EQ(plan.rows[4], (std::vector<layout_cell> {{8, 0, 3}}));
    EXPECT_EQ(plan.rows[5], (std::vector<layout_cell> {{9, 0, 1}, {10, 1, 1}}));
    EXPECT_EQ(plan.rows[6], (std::vector<layout_cell> {{11, 0, 3}}));
    // The trailing push buttons go to the action row, not the grid.
    EXPECT_EQ(plan.actions, (std::vector<std::size_t> {12, 13}));
    EXPECT_EQ(plan.mnemonics, (std::vector<std::pair<std::size_t, std::size_t>> {{0, 1}, {4, 5}}));
    // The label before the list box has no mnemonic pairing and is laid out wrapped.
    EXPECT_EQ(plan.wrapped, (std::vector<std::size_t> {7}));
    // The up-down control is absent from every row: it is shown beside its buddy, the edit at
    // index 5.
    EXPECT_TRUE(shown_as_buddy(controls, 6));
    EXPECT_EQ(spin_of(controls, 5), std::optional<std::size_t>(6));
}

TEST(Layout, AFieldsOwnButtonStaysBesideItAtTheEndOrWithAnActionId)
{
    using K = ControlKind;
    struct row {
        const char* what;
        std::vector<ControlTemplate> controls;
        std::vector<std::vector<layout_cell>> rows;
        std::vector<std::size_t> actions;
    };
    // A field without a label still takes column 1, leaving column 0 empty.
    const std::vector<row> rows {
        {"a colour's \"...\" ending the template",
            {control(K::static_text, -1), control(K::combo_box, 20), control(K::push_button, 21),
                control(K::push_button, 1), control(K::push_button, 2), control(K::push_button, 9)},
            {{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}}, {3, 4, 5}},
        {"\"Browse\" with the id of Retry, after a field with its up-down",
            {control(K::edit, 30), control(K::up_down, 31, 30), control(K::push_button, 4), control(K::check_box, 32),
                control(K::push_button, 1)},
            {{{0, 1, 1}, {2, 2, 1}}, {{3, 0, 3}}}, {4}},
        {"buttons of their own after a field stay with the actions",
            {control(K::static_text, -1), control(K::edit, 40), control(K::push_button, 41), control(K::push_button, 42)},
            {{{0, 0, 1}, {1, 1, 1}}}, {2, 3}},
        {"OK after a field is an action",
            {control(K::static_text, -1), control(K::edit, 50), control(K::push_button, 1), control(K::push_button, 2)},
            {{{0, 0, 1}, {1, 1, 1}}}, {2, 3}},
    };
    for (const auto& [what, controls, expected_rows, expected_actions] : rows) {
        SCOPED_TRACE(what);
        const auto plan = plan_layout(controls);
        EXPECT_EQ(plan.rows, expected_rows);
        EXPECT_EQ(plan.actions, expected_actions);
    }
}

// The expectations fit x times base x over 4 and y times base y over 8, rounded to nearest with
// halves up: 7 times 17 over 8 is 14.875, giving 15, and 68 times 17 over 8 is 144.5, giving 145.
TEST(DialogUnits, RoundToTheNearestPixel)
{
    const dialog_base_units base {8, 17};
    EXPECT_EQ(to_pixels({50, 7, 120, 14}, base), (placement {100, 15, 240, 30}));
    EXPECT_EQ(horizontal_pixels(180, base), 360);
    EXPECT_EQ(vertical_pixels(68, base), 145);
    EXPECT_EQ(to_pixels({50, 7, 120, 14}, {12, 24}), (placement {150, 21, 360, 42}));
    EXPECT_EQ(base_units_from(442, 17), (dialog_base_units {9, 17}));
}

TEST(ScreenChoice, TheEnvironmentDecides)
{
    struct row {
        env::environment environment;
        screen_kind kind;
        bool forced;
    };
    // An empty display variable counts as none. A variable of headless answers alone turns a
    // desktop to headless without forcing it, while the interface variable forces its choice, and
    // a value it does not know is ignored.
    const std::vector<row> rows {
        {{}, screen_kind::headless, false},
        {{{"DISPLAY", ":3"}}, screen_kind::desktop, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, screen_kind::desktop, false},
        {{{"DISPLAY", ""}}, screen_kind::headless, false},
        {{{"DISPLAY", ":3"}, {"TALVERIN_HEADLESS_ANSWERS", "265 6"}}, screen_kind::headless, false},
        {{{"DISPLAY", ":3"}, {"TALVERIN_UI", "headless"}}, screen_kind::headless, true},
        {{{"TALVERIN_UI", "gtk"}, {"TALVERIN_HEADLESS_ANSWERS", "265 6"}}, screen_kind::desktop, true},
        {{{"DISPLAY", ":3"}, {"TALVERIN_UI", "other"}}, screen_kind::desktop, false},
    };
    for (const auto& [environment, kind, forced] : rows) {
        const auto wish = wanted_screen(environment);
        EXPECT_EQ(wish.kind, kind);
        EXPECT_EQ(wish.forced, forced);
    }
}

TEST(Pictures, DifferencesWithinTheToleranceDoNotCount)
{
    auto a = gfx::bitmap::blank(10, 10);
    auto b = gfx::bitmap::blank(10, 10);
    {
        gfx::bitmap::pixel_access pixels(b);
        pixels.set(0, 0, {8, 0, 0});
        pixels.set(1, 0, {9, 0, 0});
    }
    {
        gfx::bitmap::pixel_access pixels(a);
        pixels.set(0, 0, {0, 0, 0});
        pixels.set(1, 0, {0, 0, 0});
    }
    // With a tolerance of 8 the difference of 8 does not count and that of 9 does, so one pixel of
    // 100 differs, 0.01.
    const auto difference = testing::compare_pictures(a, b, 8);
    EXPECT_TRUE(difference.same_size);
    EXPECT_DOUBLE_EQ(difference.differing, 0.01);
    // Pictures of different sizes are reported as such rather than compared.
    EXPECT_FALSE(testing::compare_pictures(a, gfx::bitmap::blank(10, 11), 8).same_size);
}

}
}
