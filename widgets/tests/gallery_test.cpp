// The drawn controls with the system's own font, at the sizes their measuring gives, in
// one picture for a person to look at; every text they paint must come out whole.
#include "widget_fixture.h"

#include "platform/strings/string_table.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/testing/manual_clock.h"
#include "widgets/color_combo.h"
#include "widgets/color_menu.h"
#include "widgets/combo_box_xp.h"
#include "widgets/flat_button.h"
#include "widgets/wizard_tooltip.h"

namespace widgets::testing {
namespace {

using namespace platform::ui;
using platform::gfx::bitmap;

const DialogTemplates& gallery_templates()
{
    static const auto loaded = templates_of(R"(
dialog 900 "Gallery"
combo 10 ownerdraw
combo 20 items="Arial|Courier New|Verdana|gjpqy ÄÉÎ" ownerdraw
button 1225 "Submit" ownerdraw
button 31 "&Apply" ownerdraw
end
)");
    return loaded;
}

// The pixels of the colour inside the rectangle.
int ink_in(const bitmap& picture, const rect& area, color ink)
{
    int count = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, picture.width()); ++x)
            count += picture.pixel(x, y) == ink ? 1 : 0;
    return count;
}

// The pixels a line of text paints when nothing bounds it.
int whole_ink(const paint_resources& resources, const platform::gfx::font_spec& font, std::string_view text)
{
    const auto m = resources.text.metrics(font);
    const int width = resources.text.width(font, text) + 4;
    auto picture = bitmap::blank(width, m.height + 4);
    resources.text.draw(picture, {0, 0, width, m.height + 4}, font, 2, 2, text, {1, 2, 3});
    return ink_in(picture, {0, 0, width, m.height + 4}, {1, 2, 3});
}

// Labels are painted in this colour, which nothing else in the gallery uses.
constexpr color label_ink {1, 2, 3};

TEST(Gallery, SystemFontTextsStayWholeInsideTheirControls)
{
    auto engine = platform::gfx::make_system_text_engine();
    const auto font = platform::gfx::default_gui_font();
    if (engine->metrics(font).height == 0)
        GTEST_SKIP() << "no font on this machine";
    host_fixture f;
    system_colors colors;
    // The button text colour is the labels' ink, so every painter's text can be counted.
    colors.set(COLOR_BTNTEXT, label_ink);
    colors.set(COLOR_WINDOWTEXT, label_ink);
    const std::string bitmaps = platform::testing::share_folder() + "/talverin/bitmaps";
    paint_resources resources {*engine, colors, [&](int id) { return LoadSysColorBitmap(bitmaps, id, colors); }};
    const CDisplayIC measuring(resources);

    Dialog dialog(gallery_templates().get(900), f.host);
    ASSERT_TRUE(dialog.create());
    CColorComboBox colours;
    colours.SubclassDlgItem(dialog, 10);
    colours.FillColors();
    dialog.set_cur_sel(10, colours.FindColorIndex("#800000"));
    CComboBoxXP fonts;
    fonts.SubclassDlgItem(dialog, 20, measuring, [] { });
    CFlatButton submit(216, false, true);
    submit.SubclassDlgItem(dialog, 1225);
    CFlatButton apply(0, true, false);
    apply.SubclassDlgItem(dialog, 31);
    apply.set_button_style(BS_PUSHLIKE);
    CColorMenu menu(32962, f.services.services.strings);
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    CWizardToolTip tip(queue, f.services.services.strings, *engine);

    auto gallery = bitmap::blank(400, 370);
    Canvas canvas(gallery, resources);
    canvas.fill({0, 0, 400, 370}, colors.GetSysColor(COLOR_WINDOW));
    canvas.SetTextColor(label_ink);
    auto expect_whole = [&](const rect& area, std::string_view text) {
        EXPECT_EQ(ink_in(gallery, area, label_ink), whole_ink(resources, font, text)) << text;
    };

    // The colour combo's list, each item as tall as it measures, 110 wide. The label is
    // counted right of the swatch, whose outline is in the text colour too.
    measure_item combo_item {10, 0};
    colours.MeasureItem(measuring, combo_item);
    for (int entry = 0; entry < CColorComboBox::entry_count; ++entry) {
        const rect area {0, entry * combo_item.height, 110, (entry + 1) * combo_item.height};
        colours.DrawItem(canvas, {10, entry, area, 0});
        expect_whole({area.left + (entry == 0 ? 0 : 21), area.top, area.right, area.bottom},
            dialog.item(10).items[static_cast<std::size_t>(entry)]);
    }

    // The colour menu, each item as wide as it measures with the menu's check-mark column.
    int menu_width = 0;
    int menu_top = 0;
    for (int command = menu.first_command(); command <= menu.last_command(); ++command) {
        measure_item size {0, command};
        menu.MeasureItem(measuring, size);
        menu_width = std::max(menu_width, size.width + GetSystemMetrics(SM_CXMENUCHECK));
    }
    for (int i = 0; i < CColorMenu::item_count; ++i) {
        const int command = menu.first_command() + i;
        measure_item size {0, command};
        menu.MeasureItem(measuring, size);
        const rect area {120, menu_top, 120 + menu_width, menu_top + size.height};
        menu_top = area.bottom;
        menu.DrawItem(canvas, {0, command, area, 0});
        expect_whole({area.left + 26, area.top, area.right, area.bottom}, menu.menu().items()[static_cast<std::size_t>(i)].text);
    }

    // The flat combo box, 110 wide with its field a line and 3 pixels on each side, with
    // each entry chosen; below them its open list's items as tall as they measure.
    const int field = engine->metrics(font).height + 6;
    const auto& entries = dialog.item(20).items;
    for (int entry = 0; entry < static_cast<int>(entries.size()); ++entry) {
        const rect client {260, entry * (field + 2), 370, entry * (field + 2) + field};
        dialog.set_cur_sel(20, entry);
        fonts.Paint(canvas, client);
        expect_whole({client.left, client.top, client.right - CDrawButton::width - 1, client.bottom},
            entries[static_cast<std::size_t>(entry)]);
        const int list_top = 100 + entry * fonts.item_height();
        const rect item {260, list_top, 370, list_top + fonts.item_height()};
        fonts.DrawItem(canvas, {20, entry, item, 0});
        expect_whole(item, entries[static_cast<std::size_t>(entry)]);
    }

    // "Submit" of the broadcast settings on its bitmap, and a flat push-like button whose
    // "&Apply" shows "Apply" with its A underlined.
    const rect submit_area {0, 290, 106, 326};
    submit.DrawItem(canvas, {1225, 0, submit_area, ODS_FOCUS});
    ASSERT_EQ(submit.images().size(), 2u);
    expect_whole(submit_area, "Submit");
    const rect apply_area {120, 296, 195, 319};
    apply.DrawItem(canvas, {31, 0, apply_area, 0});
    EXPECT_GT(ink_in(gallery, apply_area, label_ink), whole_ink(resources, font, "Apply"));

    // The tip with the image field's hint, at the size it gives itself.
    ASSERT_TRUE(tip.Create());
    tip.ShowTip(1, 1171);
    const rect placed = queue.bounds(tip.window());
    auto tip_picture = bitmap::blank(placed.width(), placed.height());
    Canvas tip_canvas(tip_picture, resources);
    tip_canvas.SetTextColor(label_ink);
    tip.Paint(tip_canvas);
    EXPECT_EQ(ink_in(tip_picture, {0, 0, placed.width(), placed.height()}, label_ink), whole_ink(resources, font, tip.text()));
    canvas.draw_image(tip_picture, 0, 340);

    std::filesystem::create_directories(WIDGETS_SNAPSHOTS);
    EXPECT_TRUE(gallery.save_png(std::string(WIDGETS_SNAPSHOTS) + "/gallery_system_font.png"));
}

}
}
