/*
 * Exercises the colour combo box, the colour menu and the custom colour picker against the fixed
 * test font and colour table. Each combo test builds a combo_fixture, whose dialog comes from an
 * inline template. Creating it runs OnInitDialog, which subclasses control 10 and fills its
 * entries, so every test starts from a filled box. load reproduces how dialogs select a colour
 * text, and DrawItem is called directly with hand-built item records so painted pixels can be
 * read. The picker test scripts the host's colour dialog through callbacks registered before each
 * ChooseColor.
 */
#include "widget_fixture.h"

#include "platform/strings/string_table.h"
#include "platform/ui/sys_colors.h"
#include "widgets/color_combo.h"
#include "widgets/color_menu.h"
#include "widgets/custom_color_picker.h"

namespace widgets::testing {
namespace {

using namespace platform::ui;

constexpr color white {255, 255, 255};
constexpr color black {0, 0, 0};
constexpr color maroon {128, 0, 0};

// The parsed template is a function-local static, built once on first use and shared by every
// dialog; 500 is the dialog id and 10 the owner-drawn combo that colour_dialog looks up.
const DialogTemplates& colour_templates()
{
    static const auto loaded = templates_of(R"(
dialog 500 "Colours"
combo 10 ownerdraw
button 1 "OK"
end
)");
    return loaded;
}

class colour_dialog final : public Dialog {
public:
    explicit colour_dialog(UiHost& host) : Dialog(colour_templates().get(500), host) { }
    bool OnInitDialog() override
    {
        // The base initialisation must run first so that control 10 exists before SubclassDlgItem
        // attaches to it; its failure is passed on unchanged.
        if (!Dialog::OnInitDialog())
            return false;
        colours.SubclassDlgItem(*this, 10);
        // Filling happens after subclassing, so the entries land in the subclassed box, which is
        // where the eighteen-entry test reads them.
        colours.FillColors();
        return true;
    }
    CColorComboBox colours;
};

struct combo_fixture : host_fixture {
    combo_fixture() { EXPECT_TRUE(dialog.create()); }
    // The entry FindColorIndex gives, selected as the dialogs select it.
    int load(std::optional<std::string_view> text)
    {
        // FindColorIndex only maps text to an entry; the selection made on the next line is what
        // GetSelectedColor and the custom colour then reflect.
        const int index = dialog.colours.FindColorIndex(text);
        dialog.set_cur_sel(10, index);
        return index;
    }
    // A member of the derived fixture is built after the host_fixture base, so host already exists
    // when the dialog binds to it.
    colour_dialog dialog {host};
};

TEST(ColorComboBox, FillsItsEighteenEntriesFromTheStringTable)
{
    combo_fixture f;
    const auto& items = f.dialog.item(10).items;
    ASSERT_EQ(items.size(), 18u);
    EXPECT_EQ(items.front(), "Automatic");
    // Entry 8's label Silver goes with the 128 grey, as "#808080" selecting entry 8 in the next
    // test shows.
    EXPECT_EQ(items[8], "Silver");
    EXPECT_EQ(items.back(), "Custom");
    EXPECT_TRUE(f.dialog.item(10).declared.owner_draw);
    EXPECT_TRUE(f.dialog.item(10).drawing.draw);
}

TEST(ColorComboBox, ColourTextsFindTheirEntries)
{
    struct case_ {
        std::optional<std::string_view> text;
        int index;
        std::string selected; // GetSelectedColor right after
    };
    // Hex texts match with or without the leading # and in either case, so "ff0000" finds entry 10
    // like "#FF0000". A readable colour not in the list, such as "#123456", goes to entry 17,
    // Custom. No text at all selects Automatic, which reads back as "#000000".
    const case_ cases[] = {
        {"#FF0000", 10, "#FF0000"},
        {"ff0000", 10, "#FF0000"},
        {"#C0C0C0", 9, "#C0C0C0"},
        {"#808080", 8, "#808080"},
        {"#000000", 1, "#000000"},
        {"#800000", 2, "#800000"},
        {"#123456", 17, "#123456"},
        {std::nullopt, 0, "#000000"},
        // Colour names of an imported page are read by value.
        {"red", 10, "#FF0000"},
        {"Silver", 9, "#C0C0C0"},
        {"NAVY", 5, "#000080"},
        // What the box cannot read selects "Automatic" and is written back as it came.
        {"#12", 0, "#12"},
        {"#GG0000", 0, "#GG0000"},
        {"#1234567", 0, "#1234567"},
        {"rgb(1,2,3)", 0, "rgb(1,2,3)"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps one case's custom colour or kept text from reaching the
        // next.
        combo_fixture f;
        // Seeding the custom colour with 1, 2, 3 lets the check below tell whether loading
        // replaced it.
        f.dialog.colours.set_custom_color({1, 2, 3});
        EXPECT_EQ(f.load(c.text), c.index) << c.text.value_or("(none)");
        EXPECT_EQ(f.dialog.colours.GetSelectedColor(), c.selected) << c.text.value_or("(none)");
        // Only a case landing on entry 17 replaces the custom colour: "#123456" makes it 0x12,
        // 0x34, 0x56, while "red", which matches entry 10, leaves 1, 2, 3 in place.
        const color custom = c.index == 17 ? color {0x12, 0x34, 0x56} : color {1, 2, 3};
        EXPECT_EQ(f.dialog.colours.custom_color(), custom) << c.text.value_or("(none)");
    }
}

TEST(ColorComboBox, ANewCustomColourHasTheListDrawnAnew)
{
    combo_fixture f;
    (void)f.dialog.ValidateItem(10);
    // The discarded ValidateItem just before this clears whatever repaint creation left pending,
    // so a true result on the next line can only come from setting the custom colour.
    f.dialog.colours.set_custom_color({0x12, 0x34, 0x56});
    EXPECT_TRUE(f.dialog.ValidateItem(10)) << "the Custom entry's swatch shows the new colour";
    EXPECT_EQ(f.dialog.colours.GetEntryColor(CColorComboBox::custom_index), (color {0x12, 0x34, 0x56}));
}

TEST(ColorComboBox, AnUnreadableColourIsKeptOnlyWhileAutomaticStaysSelected)
{
    combo_fixture f;
    // "#12" cannot be read, so entry 0 is selected and the text itself is kept as the selected
    // colour.
    f.load("#12");
    f.dialog.user_select(10, 10);
    EXPECT_EQ(f.dialog.colours.GetSelectedColor(), "#FF0000");
    // Choosing Automatic again after another entry yields "#000000", not "#12": the kept text is
    // gone once any entry is picked.
    f.dialog.user_select(10, 0);
    EXPECT_EQ(f.dialog.colours.GetSelectedColor(), "#000000");
    f.dialog.set_cur_sel(10, -1);
    EXPECT_EQ(f.dialog.colours.GetSelectedColor(), "");
    EXPECT_EQ(f.dialog.colours.GetEntryColor(2), maroon);
    // Entries run from 0 to 17, so 18 is one past the end and throws rather than returning a
    // colour.
    EXPECT_THROW(f.dialog.colours.GetEntryColor(18), std::out_of_range);
}

TEST(ColorComboBox, ItemsShowTheirSwatchAndLabel)
{
    combo_fixture f;
    f.load("#800000"); // Maroon, entry 2, is the current selection
    // Three 17-pixel rows, one for each item drawn below, stacked at y = 0, 17 and 34.
    paint_fixture p(120, 17 * 3);
    const color paper {200, 200, 200};
    p.canvas.SetBkColor(paper); // items are painted on the canvas's background
    const rect maroon_item {0, 0, 120, 17};
    f.dialog.colours.DrawItem(p.canvas, {10, 2, maroon_item, 0});
    EXPECT_EQ(p.at(6, 3), maroon); // a red and blue swap would read (0, 0, 128)
    // The swatch fills x 6 to 18 and rows 3 to 11, with its frame one pixel outside at x 5 and 19,
    // rows 2 and 12.
    EXPECT_EQ(p.at(18, 11), maroon);
    EXPECT_EQ(p.at(5, 2), p.sys(COLOR_HIGHLIGHTTEXT)); // the current selection's frame
    EXPECT_EQ(p.at(19, 12), p.sys(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(p.at(20, 5), paper);
    EXPECT_EQ(p.at(6, 13), paper);
    EXPECT_EQ(p.at(31, 5), black); // the label from x = 30
    // The label's first glyph block starts one pixel in from its cell at x = 30, so x = 29 keeps
    // the background.
    EXPECT_EQ(p.at(29, 5), paper);

    // Automatic: no swatch, the label from x = 10; a selected item in the highlight colours.
    const rect automatic_item {0, 17, 120, 34};
    // With the focus its dotted ring comes last, so the item's fill does not hide it.
    f.dialog.colours.DrawItem(p.canvas, {10, 0, automatic_item, ODS_SELECTED | ODS_FOCUS});
    const color highlight = p.sys(COLOR_HIGHLIGHT);
    // The focus ring is drawn after the highlight fill and inverts what it covers. At the item's
    // corner (1, 17) the highlight becomes 255 minus each channel, while (2, 17) is skipped by the
    // ring's every-other-pixel pattern and keeps the highlight.
    EXPECT_EQ(p.at(1, 17), (color {static_cast<std::uint8_t>(255 - highlight.red), static_cast<std::uint8_t>(255 - highlight.green),
                              static_cast<std::uint8_t>(255 - highlight.blue)}));
    EXPECT_EQ(p.at(2, 17), highlight);
    // Automatic has no swatch, so where entry 2's swatch sat the item is plain highlight; its
    // label starts at x = 10, putting the first glyph block at x = 11.
    EXPECT_EQ(p.at(6, 20), p.sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.at(11, 22), p.sys(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(p.at(100, 30), p.sys(COLOR_HIGHLIGHT));

    // Another entry's swatch is outlined in the text colour.
    const rect lime_item {0, 34, 120, 51};
    f.dialog.colours.DrawItem(p.canvas, {10, 11, lime_item, 0});
    // Entry 11 is not the current selection, so its swatch frame takes the canvas's text colour,
    // black by default, rather than the highlight-text frame entry 2 got.
    EXPECT_EQ(p.at(5, 36), black);
    EXPECT_EQ(p.at(6, 37), (color {0, 255, 0}));
    p.snapshot("color_combo_items");

    measure_item size {10, 3};
    f.dialog.colours.MeasureItem(CDisplayIC(p.resources.resources), size);
    // The fixed font's 13-pixel line plus 2 gives 15.
    EXPECT_EQ(size.height, 15);
}

TEST(ColorComboBox, ItemsStayInsideTinyPicturesAndInvertedRectangles)
{
    combo_fixture f;
    platform::testing::test_services services;
    CColorMenu menu(32962, services.services.strings);
    // Sizes 1 and 4 against areas that fit, overhang every side or are inverted. There are no
    // pixel checks; the test only requires each draw to complete, for combo entries 0, 2 and 17
    // and for the menu's first and last commands.
    for (int size : {1, 4}) {
        paint_fixture p(size, size);
        for (const rect& area : {rect {0, 0, size, size}, rect {-30, -5, 40, 40}, rect {6, 6, -6, -6}}) {
            for (int entry : {0, 2, 17})
                f.dialog.colours.DrawItem(p.canvas, {10, entry, area, ODS_SELECTED | ODS_FOCUS});
            menu.DrawItem(p.canvas, {0, 32962, area, ODS_FOCUS});
            menu.DrawItem(p.canvas, {0, 32978, area, ODS_SELECTED});
        }
    }
}

TEST(ColorMenu, HoldsTheSeventeenColoursAndPaintsThem)
{
    platform::testing::test_services services;
    CColorMenu menu(32962, services.services.strings);
    const auto& items = menu.menu().items();
    // Ids run consecutively from the one passed to the constructor: 17 items from 32962 end at
    // 32978.
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items.front().id, 32962);
    EXPECT_EQ(items.front().text, "Black");
    EXPECT_EQ(items.front().data, 32944u);
    EXPECT_EQ(items[7].text, "Silver");
    EXPECT_EQ(items[15].data, 32959u);
    EXPECT_EQ(items.back().id, 32978);
    EXPECT_EQ(items.back().data, 32960u);
    EXPECT_TRUE(items.back().owner_drawn);
    system_colors colors;
    // GetItemColor takes a command id. The second item is maroon and the eighth the 128 grey,
    // while the last comes from the passed colour table. Ids just outside the range give no
    // colour.
    EXPECT_EQ(menu.GetItemColor(32962 + 1, colors), maroon);
    EXPECT_EQ(menu.GetItemColor(32962 + 7, colors), (color {128, 128, 128}));
    EXPECT_EQ(menu.GetItemColor(32978, colors), colors.GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(menu.GetItemColor(32961, colors), std::nullopt);
    EXPECT_EQ(menu.GetItemColor(32979, colors), std::nullopt);

    paint_fixture p(100, 15);
    measure_item size {0, 32962};
    menu.menu().drawing.measure(p.resources.resources, size);
    // "Black" is five characters at 6 pixels, and 20 more make room for the swatch and margins.
    EXPECT_EQ(size.width, 5 * 6 + 20);
    EXPECT_EQ(size.height, 13 + 2);
    // Drawn through the menu's drawing hook straight onto the picture for command 32963, the
    // maroon item: a black-framed swatch on white, with the label from x = 30.
    menu.menu().drawing.draw(p.picture, p.resources.resources, {0, 32963, {0, 0, 100, 15}, 0});
    EXPECT_EQ(p.at(5, 2), black);
    EXPECT_EQ(p.at(6, 3), maroon);
    EXPECT_EQ(p.at(24, 12), black); // the swatch ends 2 above the bottom
    EXPECT_EQ(p.at(25, 5), white);
    EXPECT_EQ(p.at(31, 5), black);
    // Once it is the current command, DrawItem frames the swatch in the highlight-text colour and
    // paints on the canvas's background colour instead of white.
    menu.set_current_command(32963);
    p.canvas.SetBkColor({200, 200, 200});
    menu.DrawItem(p.canvas, {0, 32963, {0, 0, 100, 15}, 0});
    EXPECT_EQ(p.at(5, 2), p.sys(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(p.at(25, 5), (color {200, 200, 200}));
    p.snapshot("color_menu_item");
}

TEST(CustomColorPicker, KeepsSixteenColoursAndAsksTheHostsDialog)
{
    host_fixture f;
    CCustomColorPicker picker;
    // Sixteen slots, 0 to 15, start with black at 0 and 240 grey at 15; an index outside that
    // range reads as white.
    EXPECT_EQ(picker.GetCustomColor(0), black);
    EXPECT_EQ(picker.GetCustomColor(15), (color {240, 240, 240}));
    EXPECT_EQ(picker.GetCustomColor(16), white);
    EXPECT_EQ(picker.GetCustomColor(-1), white);
    picker.SetCustomColor(-1, maroon);
    picker.SetCustomColor(16, maroon);
    picker.SetCustomColor(3, maroon);
    EXPECT_EQ(picker.GetCustomColor(3), maroon);

    color chosen {1, 2, 3};
    // The callback stands in for the host's colour dialog. It receives chosen as the initial
    // colour and the sixteen slots by reference, so slot 3 set above is visible and its edit to
    // slot 0 is kept by the picker.
    f.host.expect_color_dialog([](color initial, std::array<color, 16>& custom) -> std::optional<color> {
        EXPECT_EQ(initial, (color {1, 2, 3}));
        EXPECT_EQ(custom[3], maroon);
        custom[0] = color {9, 9, 9};
        return color {4, 5, 6};
    });
    // A returned colour makes ChooseColor true and is written into chosen.
    EXPECT_TRUE(picker.ChooseColor(f.host, chosen));
    EXPECT_EQ(chosen, (color {4, 5, 6}));
    EXPECT_EQ(picker.GetCustomColor(0), (color {9, 9, 9}));
    f.host.expect_color(std::nullopt);
    // When the dialog returns no colour, ChooseColor is false and chosen keeps its previous value.
    EXPECT_FALSE(picker.ChooseColor(f.host, chosen));
    EXPECT_EQ(chosen, (color {4, 5, 6}));
}

}
}
