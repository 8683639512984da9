/*
 * Tests the owner-drawn combo box, the flat button, and the mask and emboss helpers behind button
 * pictures, in a dialog holding combo 20 and flat buttons 30 and 31. controls_fixture builds its
 * 60 x 22 paint_fixture before the dialog, because the dialog keeps a reference to those resources
 * and measures the combo with them while OnInitDialog runs. DialogDriver plays keys, drop-downs
 * and pointer moves through the dialog. Pixel checks rely on the fixed test font's 6-pixel cells
 * with glyph blocks on rows 3 to 9. button_fixture supplies a 4 x 4 picture whose pixel values
 * decide the mask and the emboss.
 */
#include "widget_fixture.h"

#include "platform/ui/control_bars.h"
#include "platform/ui/messages.h"
#include "platform/ui/sys_colors.h"
#include "platform/ui/testing/manual_clock.h"
#include "widgets/colors.h"
#include "widgets/combo_box_xp.h"
#include "widgets/flat_button.h"

namespace widgets::testing {
namespace {

using namespace platform::ui;
using platform::gfx::bitmap;

constexpr color white {255, 255, 255};
constexpr color black {0, 0, 0};

const DialogTemplates& control_templates()
{
    // Built once and shared; combo 20 starts with three font names, and button 31 has empty text
    // so the image tests can use it.
    static const auto loaded = templates_of(R"(
dialog 600 "Controls"
combo 20 items="Arial|Courier New|Verdana" ownerdraw
button 30 "Go" ownerdraw
button 31 "" ownerdraw
button 1 "OK"
button 2 "Cancel"
end
)");
    return loaded;
}

class controls_dialog final : public Dialog {
public:
    // go takes the bitmap id and the standard-look flag from the fixture; plain always has bitmap
    // 0 and so never gets images.
    controls_dialog(UiHost& host, const paint_resources& resources, int bitmap = 0, bool standard = false)
        : Dialog(control_templates().get(600), host), resources_(resources), go(bitmap, false, standard), plain(0, false, false)
    {
    }
    bool OnInitDialog() override
    {
        if (!Dialog::OnInitDialog())
            return false;
        // The callback counts how often Escape on a closed list hands the focus back to the view.
        // Measuring through resources_ gives the combo the fixed font's 13-pixel items.
        fonts.SubclassDlgItem(*this, 20, CDisplayIC(resources_), [this] { ++views_focused; });
        go.SubclassDlgItem(*this, 30);
        plain.SubclassDlgItem(*this, 31);
        return true;
    }
    void OnCommand(int control, int code) override
    {
        // Every command is recorded before the base handles it, so the base behaviour is unchanged
        // and tests see codes such as CBN_DROPDOWN in the order they came.
        commands.emplace_back(control, code);
        Dialog::OnCommand(control, code);
    }

    // Held by reference, so the resources must outlive the dialog; controls_fixture ensures this
    // by the order of its members.
    const paint_resources& resources_;
    CComboBoxXP fonts;
    CFlatButton go;
    CFlatButton plain;
    int views_focused = 0;
    std::vector<std::pair<int, int>> commands;
};

struct controls_fixture : host_fixture {
    explicit controls_fixture(int bitmap = 0, bool standard = false) : dialog(host, paint.resources.resources, bitmap, standard)
    {
        EXPECT_TRUE(dialog.create());
    }
    // Declared before dialog so it is constructed first, since the dialog's constructor takes a
    // reference to its resources.
    paint_fixture paint {60, 22};
    controls_dialog dialog;
};

// A 4 x 4 button picture over light grey: black, red (0x0000FF), blue (0xFF0000), white and
// a grey a little below light grey's value (0xBFC0C0).
bitmap button_fixture(const paint_resources& resources)
{
    auto picture = bitmap::blank(4, 4);
    Canvas canvas(picture, resources);
    // The light grey fill is laid first, so every pixel not set below stays 192 grey.
    canvas.fill({0, 0, 4, 4}, {192, 192, 192});
    canvas.set_pixel(1, 0, black);
    canvas.set_pixel(2, 0, {255, 0, 0});
    canvas.set_pixel(3, 0, {0, 0, 255});
    canvas.set_pixel(0, 1, white);
    canvas.set_pixel(1, 1, black);
    canvas.set_pixel(3, 1, {192, 192, 191});
    return picture;
}

TEST(ComboBoxXP, TheHeightRuleMakesRoomForTheOpenList)
{
    // The open list's height is seven items, seven one-pixel gaps and the field: 7 x 11 + 7 + 16 =
    // 100.
    EXPECT_EQ(CComboBoxXP::dropped_height(11, 16), 7 * 11 + 7 * 1 + 16);
    controls_fixture f;
    auto& combo = f.dialog.fonts;
    // The subclassed box asked for 100: the field became 94.
    EXPECT_EQ(combo.item_height(), 13);
    // With the fixed font's 13-pixel items the placed height is 7 x 13 + 7 + 13 = 111.
    EXPECT_EQ(f.dialog.item(20).place.height, 7 * 13 + 7 + 13);
    EXPECT_EQ(combo.field_height(), 94);
    // A request for 200 is stored as pending and answered with the list's room plus the current
    // field, 91 + 7 + 94 = 192. The field is the request less 6 in both cases: 100 gave 94 and 200
    // gives 194.
    EXPECT_EQ(combo.OnWindowPosChanging(200), 7 * 13 + 7 + 94);
    EXPECT_EQ(combo.pending_height(), 200);
    // While 200 is still pending, a new request passes through unchanged.
    EXPECT_EQ(combo.OnWindowPosChanging(150), 150); // one request at a time
    // OnSize applies the pending request and clears it to -1.
    combo.OnSize();
    EXPECT_EQ(combo.field_height(), 194);
    EXPECT_EQ(combo.pending_height(), -1);
    EXPECT_FALSE(f.dialog.item(20).declared.editable);
}

TEST(ComboBoxXP, EnterCommandsTheParentAndEscapeClosesTheListOrLeavesForTheView)
{
    controls_fixture f;
    platform::ui::testing::DialogDriver driver(f.dialog);
    // Enter sends the parent a command with code 0 from control 20 and does not close the dialog.
    driver.key(20, VK_RETURN);
    EXPECT_EQ(f.dialog.commands, (std::vector<std::pair<int, int>> {{20, 0}}));
    EXPECT_FALSE(f.dialog.ended());

    f.dialog.commands.clear();
    driver.drop_down(20);
    EXPECT_EQ(f.dialog.item(20).dropped, true);
    // Escape with the list open only closes it. The dialog hears CBN_CLOSEUP after the
    // CBN_DROPDOWN from opening, and the focus callback does not run.
    driver.key(20, VK_ESCAPE);
    EXPECT_FALSE(f.dialog.item(20).dropped);
    EXPECT_EQ(f.dialog.commands, (std::vector<std::pair<int, int>> {{20, CBN_DROPDOWN}, {20, CBN_CLOSEUP}}));
    EXPECT_EQ(f.dialog.views_focused, 0);
    // A second Escape, with the list closed, runs the callback that gives the focus to the view,
    // still without ending the dialog.
    driver.key(20, VK_ESCAPE);
    EXPECT_EQ(f.dialog.views_focused, 1);
    EXPECT_FALSE(f.dialog.ended());
    // Other keys are the dialog's: Escape on a plain button cancels.
    driver.key(1, VK_ESCAPE);
    EXPECT_EQ(f.dialog.end_code(), IDCANCEL);
}

TEST(ComboBoxXP, OnAToolbarEnterCommandsTheToolbarWindow)
{
    // The manual clock drives the queue so no real time passes; the window's handler records each
    // message id and wparam it gets.
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> received;
    window_options options;
    options.handler = [&](const message& m) -> std::intptr_t {
        received.emplace_back(m.id, m.wparam);
        return 0;
    };
    ToolBar bar;
    bar.attach(queue.create_window(std::move(options)), 0xE900, 0, 0, true);
    ToolControl sizes;
    sizes.id = 34819;
    sizes.items = {"8", "10"};
    bar.insert_control(-1, sizes);
    test_resources resources;
    int focused = 0;
    CComboBoxXP combo;
    // Create places the combo on the toolbar's control 34819 and makes it a drop list.
    combo.Create(bar, queue, 34819, CDisplayIC(resources.resources), [&] { ++focused; });
    EXPECT_TRUE(bar.control(34819)->drop_list);
    // Clearing drops whatever setting up the bar sent, so the check below sees only Enter's
    // command.
    received.clear();
    EXPECT_TRUE(combo.PreTranslateKey(VK_RETURN));
    // On a toolbar, Enter sends WM_COMMAND with the control id as wparam to the toolbar's window.
    EXPECT_EQ(received, (std::vector<std::pair<std::uint32_t, std::uintptr_t>> {{WM_COMMAND, 34819}}));
    bar.control(34819)->dropped = true;
    EXPECT_TRUE(combo.PreTranslateKey(VK_ESCAPE));
    EXPECT_FALSE(bar.control(34819)->dropped);
    EXPECT_TRUE(combo.PreTranslateKey(VK_ESCAPE));
    EXPECT_EQ(focused, 1);
    // Other keys are not taken, so false leaves them to normal handling.
    EXPECT_FALSE(combo.PreTranslateKey('A'));
}

TEST(ComboBoxXP, PaintsItsFaceFrameFieldAndButtonByState)
{
    controls_fixture f;
    auto& p = f.paint;
    f.dialog.set_cur_sel(20, 0); // "Arial" fits the field, which ends at the drop button
    const rect client {0, 0, 60, 22};
    // The field's surround is the button face lightened by 20 through adjust_color_hls, while the
    // drop button keeps the plain face.
    const color face = adjust_color_hls(p.sys(COLOR_BTNFACE), 20, 0);
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(1, 1), face);
    // Idle, the outer frame is the window colour, the same as the field inside it.
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_WINDOW));
    EXPECT_EQ(p.at(3, 3), p.sys(COLOR_WINDOW));
    EXPECT_EQ(p.at(5, 10), p.sys(COLOR_WINDOWTEXT)); // "Arial" from x = 4
    EXPECT_EQ(p.at(52, 10), p.sys(COLOR_BTNTEXT));   // the arrow's middle
    p.snapshot("combo_xp_idle");
    // A longer entry is cut where the field ends, never painted over the drop button.
    f.dialog.set_cur_sel(20, 1);
    f.dialog.fonts.Paint(p.canvas, client);
    // "Courier New" is 11 characters, 66 pixels from x = 4, so it would reach x = 70 uncut. It
    // stops at x = 44; x = 45 shows the lightened face and x = 47 the drop button's plain face.
    EXPECT_EQ(p.at(44, 10), p.sys(COLOR_WINDOWTEXT));
    EXPECT_EQ(p.at(45, 10), face);
    EXPECT_EQ(p.at(47, 10), p.sys(COLOR_BTNFACE));

    // The mouse over it: the frame in the highlight colour, and a repaint asked.
    f.dialog.ValidateItem(20);
    platform::ui::testing::DialogDriver driver(f.dialog);
    driver.point_at(20);
    EXPECT_TRUE(f.dialog.item(20).paint_pending);
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(p.at(46, 2), p.sys(COLOR_HIGHLIGHT)); // the hot drop button's frame
    driver.leave();
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_WINDOW));
    // An open list also frames the box in the highlight colour; the list is closed again before
    // the focus checks.
    driver.drop_down(20);
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_HIGHLIGHT));
    p.snapshot("combo_xp_dropped");
    driver.drop_down(20, false);

    // The focus coming and going repaints it: its frame is the shadow while it has it.
    f.dialog.ValidateItem(20);
    f.dialog.GotoDlgCtrl(20);
    EXPECT_TRUE(f.dialog.ValidateItem(20));
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_BTNSHADOW));
    f.dialog.GotoDlgCtrl(1);
    EXPECT_TRUE(f.dialog.ValidateItem(20));

    // Disabled: grey frame, the face in the field, grey text and arrow.
    f.dialog.EnableItem(20, false);
    f.dialog.fonts.Paint(p.canvas, client);
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_GRAYTEXT));
    EXPECT_EQ(p.at(3, 3), p.sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(5, 10), p.sys(COLOR_GRAYTEXT));
    EXPECT_EQ(p.at(52, 10), p.sys(COLOR_GRAYTEXT));
    p.snapshot("combo_xp_disabled");
}

TEST(ComboBoxXP, ItemsAreDrawnByWhereTheyAre)
{
    controls_fixture f;
    auto& p = f.paint;
    const color paper {200, 200, 200};
    p.canvas.SetBkColor(paper);
    p.canvas.SetTextColor({0, 0, 255});
    struct case_ {
        unsigned state;
        color ink;
        color background;
    };
    const case_ cases[] = {
        {ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT, black, white},
        {ODS_SELECTED, p.sys(COLOR_HIGHLIGHTTEXT), p.sys(COLOR_HIGHLIGHT)},
        {0, {0, 0, 255}, paper},
    };
    for (const auto& c : cases) {
        // Centred in 11 rows, the 13-row line starts about a row above the item, so row 3 falls
        // within the first glyph block, which starts at x = 1.
        f.dialog.fonts.DrawItem(p.canvas, {20, 0, {0, 0, 60, 11}, c.state});
        EXPECT_EQ(p.at(1, 3), c.ink) << c.state;    // "Arial", vertically centred in 11 rows
        EXPECT_EQ(p.at(59, 5), c.background) << c.state;
    }
    measure_item size {20, 0};
    f.dialog.fonts.MeasureItem(CDisplayIC(p.resources.resources), size);
    // Unlike the colour combo's 15, these items are the bare 13-pixel line.
    EXPECT_EQ(size.height, 13);
}

TEST(FlatButton, TheMaskAndTheEmbossedImageFollowThePixelValues)
{
    test_resources resources;
    const auto picture = button_fixture(resources.resources);
    const auto mask = make_button_mask(picture, resources.resources);
    // Read off the expectations, a pixel turns black in the mask when its value is below light
    // grey's 0xC0C0C0. Black, red (0x0000FF) and 0xBFC0C0 do; light grey, white and blue
    // (0xFF0000) stay white.
    const char* expected_mask[] = {"WBBW", "WBWB", "WWWW", "WWWW"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mask.pixel(x, y), expected_mask[y][x] == 'B' ? black : white) << x << "," << y;

    const auto embossed = make_embossed(mask, resources.resources);
    const color face = resources.colors.GetSysColor(COLOR_3DFACE);
    const color light = resources.colors.GetSysColor(COLOR_3DHILIGHT);
    const color shadow = resources.colors.GetSysColor(COLOR_3DSHADOW);
    // Each black mask pixel becomes shadow, and the pixel one down and right of it becomes
    // highlight unless it is black too. So (1, 0) and (1, 1) light (2, 1) and (2, 2), while (2,
    // 0)'s neighbour (3, 1) stays shadow.
    const char* expected_emboss[] = {"FSSF", "FSHS", "FFHF", "FFFF"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const char c = expected_emboss[y][x];
            EXPECT_EQ(embossed.pixel(x, y), c == 'F' ? face : c == 'H' ? light : shadow) << x << "," << y;
        }

    CFlatButton button(77, false, false);
    // Two images: the picture with light grey made clear, and the embossed form with the face made
    // clear.
    button.LoadImages(&picture, resources.resources);
    ASSERT_EQ(button.images().size(), 2u);
    EXPECT_EQ(button.images()[0].pixel(0, 0), std::nullopt); // light grey is clear
    EXPECT_EQ(button.images()[0].pixel(1, 0), black);
    EXPECT_EQ(button.images()[1].pixel(0, 0), std::nullopt); // the face is clear
    EXPECT_EQ(button.images()[1].pixel(2, 1), light);
}

TEST(FlatButton, FacesFollowTheCheckHotAndEnabledStates)
{
    controls_fixture f(0, false);
    auto& p = f.paint;
    const rect area {0, 0, 60, 22};
    platform::ui::testing::DialogDriver driver(f.dialog);
    // Checked and cold: the halftone of window and face.
    f.dialog.SendDlgItemMessage(30, BM_SETCHECK, 1);
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    EXPECT_EQ(p.at(10, 10), p.sys(COLOR_WINDOW));
    EXPECT_EQ(p.at(11, 10), p.sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_3DSHADOW)); // the sunken edge of a set button
    p.snapshot("flat_button_checked");
    // Checked and hot: a plain face, still sunken, the text a pixel down and right.
    driver.point_at(30);
    EXPECT_EQ(f.dialog.GetCapture(), 30);
    // "Go" is 12 pixels, centred in 60 at (60 - 12) / 2 = 24; the pressed shift moves it to 25 and
    // its first block to 26.
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    EXPECT_EQ(p.at(10, 10), p.sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(11, 10), p.sys(COLOR_BTNFACE));
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_3DSHADOW));
    EXPECT_EQ(p.at(59, 21), p.sys(COLOR_3DHILIGHT));
    EXPECT_EQ(p.at(26, 8), p.sys(COLOR_BTNTEXT)); // "Go" centred from x = 24, shifted by one
    // Unchecked and hot: the raised inner edge.
    f.dialog.SendDlgItemMessage(30, BM_SETCHECK, 0);
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_3DHILIGHT));
    EXPECT_EQ(p.at(59, 21), p.sys(COLOR_3DSHADOW));
    // Cold: no edge at all.
    driver.leave();
    EXPECT_EQ(f.dialog.GetCapture(), 0);
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_BTNFACE));
    // Disabled: the text embossed, highlight a pixel down and right under the shadow.
    f.dialog.EnableItem(30, false);
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    // Disabled text is not shifted: the first glyph's block covers x 25 to 28 in shadow, and the
    // highlight copy one down and right reaches x = 29 on row 13, where the shadow does not cover
    // it.
    EXPECT_EQ(p.at(25, 8), p.sys(COLOR_3DSHADOW));
    EXPECT_EQ(p.at(29, 13), p.sys(COLOR_3DHILIGHT));
    p.snapshot("flat_button_disabled");
}

TEST(FlatButton, ImagesShowCentredAndDisabledOnesEmbossed)
{
    // The bitmap is added only after the dialog exists, yet the first DrawItem below ends with two
    // images.
    controls_fixture f(77, false);
    auto& p = f.paint;
    f.paint.resources.bitmaps.emplace(77, button_fixture(p.resources.resources));
    const rect area {0, 0, 20, 20};
    // Button 31 has no text: its image, had it one, would be centred both ways.
    f.dialog.SetDlgItemText(30, "");
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    ASSERT_EQ(f.dialog.go.images().size(), 2u);
    EXPECT_EQ(p.at(9, 8), black); // the picture's (1, 0) at (8 + 1, 8 + 0)
    EXPECT_EQ(p.at(8, 8), p.sys(COLOR_BTNFACE)); // its light grey is clear
    f.dialog.EnableItem(30, false);
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, 0});
    // Disabled, the embossed image is shown: the picture's black (1, 0) turns to shadow at (9, 8),
    // and its highlight lands one down and right at (10, 9).
    EXPECT_EQ(p.at(9, 8), p.sys(COLOR_3DSHADOW));
    EXPECT_EQ(p.at(10, 9), p.sys(COLOR_3DHILIGHT));
    p.snapshot("flat_button_image");

    // Bitmap 0: no images, the text only. A missing bitmap: the same, with a trace line.
    f.dialog.plain.DrawItem(p.canvas, {31, 0, area, 0});
    EXPECT_TRUE(f.dialog.plain.images().empty());
    // Bitmap 999 is not in the resources, so drawing falls back to text and records the trace line
    // checked below.
    CFlatButton missing(999, false, false);
    missing.SubclassDlgItem(f.dialog, 31);
    missing.DrawItem(p.canvas, {31, 0, area, 0});
    EXPECT_TRUE(missing.images().empty());
    EXPECT_EQ(f.traced, (std::vector<std::string> {
                            "CFlatButton::LoadImages() -- bitmap 999 is missing; the button shows its text only\n"}));
}

TEST(FlatButton, TheStandardLookIsARaisedButtonThatSinksWhenPushed)
{
    controls_fixture f(0, true);
    auto& p = f.paint;
    const rect area {0, 0, 60, 22};
    // ODS_FOCUS draws the focus rectangle 4 pixels inside the edge, inverting the face.
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, ODS_FOCUS});
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_3DLIGHT));
    EXPECT_EQ(p.at(59, 21), p.sys(COLOR_3DDKSHADOW));
    const color face = p.sys(COLOR_BTNFACE);
    EXPECT_EQ(p.at(4, 4), (color {static_cast<std::uint8_t>(255 - face.red), static_cast<std::uint8_t>(255 - face.green),
                              static_cast<std::uint8_t>(255 - face.blue)})); // the focus rectangle, 4 inside
    // "Go" starts at x = 24 with its first block at 25, and the line top at (22 - 13) / 2 = 4 puts
    // the blocks on rows 7 to 13.
    EXPECT_EQ(p.at(25, 7), p.sys(COLOR_BTNTEXT));
    // Pushed without the focus: a sunken edge, the text one pixel down and right so that (25, 7)
    // shows face, and no focus rectangle at (4, 4).
    f.dialog.go.DrawItem(p.canvas, {30, 0, area, ODS_SELECTED});
    EXPECT_EQ(p.at(0, 0), p.sys(COLOR_3DSHADOW));
    EXPECT_EQ(p.at(25, 7), face);
    EXPECT_EQ(p.at(26, 8), p.sys(COLOR_BTNTEXT));
    EXPECT_EQ(p.at(4, 4), p.sys(COLOR_BTNFACE));
    p.snapshot("flat_button_standard");
}

TEST(FlatButton, SettingTheCheckItHasAsksNoRepaint)
{
    controls_fixture f;
    f.dialog.ValidateItem(30);
    // Setting the check it already has returns 0 and leaves no repaint pending; a real change does
    // ask for one.
    EXPECT_EQ(f.dialog.SendDlgItemMessage(30, BM_SETCHECK, 0), 0);
    EXPECT_FALSE(f.dialog.item(30).paint_pending);
    f.dialog.SendDlgItemMessage(30, BM_SETCHECK, 1);
    EXPECT_TRUE(f.dialog.ValidateItem(30));
    EXPECT_EQ(f.dialog.SendDlgItemMessage(30, BM_GETCHECK), 1);
    f.dialog.SendDlgItemMessage(30, BM_SETCHECK, 1);
    EXPECT_FALSE(f.dialog.item(30).paint_pending);
    EXPECT_EQ(f.dialog.go.GetCheck(), 1);
    // Hot tracking repaints on entering and on leaving.
    platform::ui::testing::DialogDriver driver(f.dialog);
    driver.point_at(30);
    EXPECT_TRUE(f.dialog.ValidateItem(30));
    driver.point_at(31); // the capture holder hears the move and lets go
    EXPECT_EQ(f.dialog.GetCapture(), 0);
    EXPECT_TRUE(f.dialog.ValidateItem(30));
}

}
}

namespace widgets::testing {
namespace {

// Runs the painters on 1- and 3-pixel pictures with areas that fit, overhang, are inverted or lie
// wholly left of the picture, in three item states. There are no pixel checks; the test passes
// when every draw completes.
TEST(Painters, StayInsideTinyPicturesAndInvertedRectangles)
{
    for (int size : {1, 3}) {
        // A fresh fixture per size, with bitmap 77 registered, so go has images to clip.
        controls_fixture f(77, false);
        f.paint.resources.bitmaps.emplace(77, button_fixture(f.paint.resources.resources));
        auto picture = bitmap::blank(size, size);
        Canvas canvas(picture, f.paint.resources.resources);
        CFlatButton standard(77, true, true);
        standard.SubclassDlgItem(f.dialog, 31);
        // A left-aligned, push-like style sends the standard button through a different layout.
        standard.set_button_style(BS_PUSHLIKE | BS_LEFT);
        for (const rect& area : {rect {0, 0, size, size}, rect {-4, -4, 9, 9}, rect {5, 5, -5, -5}, rect {-9, 0, -2, 2}}) {
            for (unsigned state : {0u, ODS_SELECTED | ODS_FOCUS, ODS_SELECTED | ODS_FOCUS | ODS_COMBOBOXEDIT}) {
                f.dialog.go.DrawItem(canvas, {30, 0, area, state});
                standard.DrawItem(canvas, {31, 0, area, state});
                f.dialog.fonts.DrawItem(canvas, {20, 1, area, state});
                // Entry 99 lies far beyond the combo's three items.
                f.dialog.fonts.DrawItem(canvas, {20, 99, area, state});
            }
            f.dialog.fonts.Paint(canvas, area);
            CDrawButton().Draw(canvas, area, {true, true, true});
        }
    }
}

}
}
