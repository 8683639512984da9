/*
 * Tests the XP-look toolbar: loading and the version-dependent borders, placing carried controls
 * as the bar docks, painting a carried flat combo box, drop-down clicks reaching the frame, and
 * pixel checks of each button state. bar_fixture loads a four-button resource, makes the first
 * button a drop-down, gives the bar two square images and paints into a 100 × 30 white picture,
 * saving a snapshot named after the running test. tint repeats the adjust_color_hls calls the
 * painter makes, so expected pixels follow the system colours rather than fixed values.
 */
#include "widget_fixture.h"

#include "platform/strings/string_table.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/manual_clock.h"
#include "widgets/colors.h"
#include "widgets/combo_box_xp.h"
#include "widgets/toolbar_xp.h"

namespace widgets::testing {
namespace {

using namespace platform::ui;
using platform::gfx::bitmap;

const color blue {0, 0, 200};

// Two 16 x 16 images, each a square with a clear 2-pixel rim: red, then blue.
std::shared_ptr<const ImageList> square_images()
{
    // The strip is 32 wide, so an image width of 16 yields two images. Pixels 2 to 13 are filled,
    // leaving the rim clear; that lets the tests tell the image from its silhouette by offset.
    auto strip = bitmap::blank(32, 16);
    {
        bitmap::pixel_access pixels(strip);
        for (int y = 2; y < 14; ++y) {
            for (int x = 2; x < 14; ++x) {
                pixels.set(x, y, {200, 0, 0});
                pixels.set(16 + x, y, blue);
            }
        }
    }
    return std::make_shared<const ImageList>(std::move(strip), 16);
}

// Buttons 23 x 22 from x = 2: a drop-down (2-25), a button (25-48), a separator (48-56)
// and another button (56-79).
constexpr int ID_DROP = 32820;
// Only the three non-separator entries take images, so button 3 gets image 2.
const ToolbarResource bar_resource {1, 23, 22, {ID_DROP, 100, 0, 101}};

struct bar_fixture : paint_fixture {
    bar_fixture() : paint_fixture(100, 30)
    {
        // The drop-down style and the images need the loaded buttons, so LoadToolBar comes first.
        bar.LoadToolBar(&bar_resource);
        bar.SetButtonStyle(0, TBSTYLE_DROPDOWN);
        bar.SetImageList(square_images());
    }
    // Calls OnPaint directly, which skips the pointer hit test in paint(), so tests choose the hot
    // button with SetHotItem. A pointer of (-1, -1) lies on no button.
    void paint(point pointer = {-1, -1}, bool left_down = false, rect clip = {0, 0, 100, 30})
    {
        bar.OnPaint(canvas, clip, pointer, left_down);
        snapshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    color tint(int index, int lightness, int saturation) const
    {
        return adjust_color_hls(sys(index), lightness, saturation);
    }
    CToolBarXP bar;
};

// A default bar keeps empty borders, while one for windows_2000 gets {1, 3, 6, 4}. The separator
// takes no image index, so button 3 has image 2.
TEST(ToolBarXP, LoadsWithDropDownArrowsAndOldBorders)
{
    CToolBarXP newer;
    ASSERT_TRUE(newer.LoadToolBar(&bar_resource));
    EXPECT_NE(newer.extended_style() & TBSTYLE_EX_DRAWDDARROWS, 0u);
    EXPECT_EQ(newer.borders(), rect {});
    EXPECT_EQ(newer.button(1).image, 1);
    EXPECT_EQ(newer.button(3).image, 2);
    CToolBarXP older(windows_2000);
    ASSERT_TRUE(older.LoadToolBar(&bar_resource));
    EXPECT_EQ(older.borders(), (rect {1, 3, 6, 4}));
    EXPECT_FALSE(older.LoadToolBar(nullptr));
}

TEST(ToolBarXP, ControlsAreAppendedAndFollowTheDocking)
{
    CToolBarXP bar;
    bar.LoadToolBar(&bar_resource);
    // -1 and the past-the-end 99 both append; each insert leaves a layout pending.
    for (int position : {-1, 99}) {
        const int id = position < 0 ? 500 : 501;
        ASSERT_TRUE(bar.InsertControl(position, {.id = id, .width = 60}));
        EXPECT_EQ(bar.button(bar.button_count() - 1).command, id);
        EXPECT_TRUE(bar.layout_pending());
    }
    ASSERT_TRUE(bar.InsertControl(1, {.id = 502, .width = 40}));

    // Horizontally every shown place counts: 4 + three 23-wide buttons + the 8-wide separator +
    // the controls' 60, 60 and 40, giving 249. Vertically the control places count as hidden, so
    // the width is the widest button + 4.
    const extent horizontal = bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
    const extent vertical = bar.CalcDynamicLayout(-1, LM_VERTDOCK | LM_COMMIT);
    EXPECT_EQ(horizontal.width, 4 + 3 * 23 + 8 + 60 + 60 + 40);
    EXPECT_EQ(vertical.width, 23 + 4); // the controls' places take no room
    // The layout mode is back to 0 once CalcDynamicLayout returns. The vertical commit hid each
    // control and its place, and cleared the pending flag.
    EXPECT_EQ(bar.layout_mode(), 0);
    for (int id : {500, 501, 502}) {
        EXPECT_FALSE(bar.control(id)->visible) << id;
        EXPECT_NE(bar.button(bar.CommandToIndex(id)).state & TBSTATE_HIDDEN, 0u) << id;
    }
    EXPECT_FALSE(bar.layout_pending());

    bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
    const int index = bar.CommandToIndex(502);
    EXPECT_EQ(bar.button(index).state & TBSTATE_HIDDEN, 0u);
    const rect item = bar.item_rect(index);
    EXPECT_TRUE(bar.control(502)->visible);
    // The control fills its place inset by one pixel on each side.
    EXPECT_EQ(bar.control(502)->place, (rect {item.left + 1, item.top + 1, item.right - 1, item.bottom - 1}));
}

// A flat combo box carried by the bar is painted by the bar in its separator's place, as
// the box paints itself, and is hot while the pointer rests on it.
TEST(ToolBarXP, ACarriedFlatComboBoxIsPaintedInItsPlace)
{
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    CToolBarXP bar;
    bar.LoadToolBar(&bar_resource);
    // Inserted at index 2, with items and a selection for the combo box to show.
    ASSERT_TRUE(bar.InsertControl(2, {.id = 600, .width = 60, .items = {"Alpha", "Beta"}, .selection = 1}));
    paint_fixture f(160, 30);
    CComboBoxXP combo;
    combo.Create(bar, queue, 600, CDisplayIC(f.resources.resources), {});
    bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_COMMIT);
    const auto face = bar.face_rect(600);
    ASSERT_TRUE(face);
    const rect item = bar.item_rect(bar.CommandToIndex(600));
    EXPECT_EQ(*face, (rect {item.left + 1, item.top + 1, item.right - 1, item.bottom - 1}));

    // Paints the combo box alone into a bitmap of its face size, so the bar's result can be
    // compared pixel for pixel.
    auto painted_alone = [&] {
        auto alone = bitmap::blank(face->width(), face->height());
        Canvas canvas(alone, f.resources.resources);
        combo.Paint(canvas, {0, 0, face->width(), face->height()});
        return alone;
    };
    auto same_as_alone = [&](const bitmap& alone) {
        for (int y = 0; y < face->height(); ++y) {
            for (int x = 0; x < face->width(); ++x) {
                if (f.picture.pixel(face->left + x, face->top + y) != alone.pixel(x, y))
                    return false;
            }
        }
        return true;
    };
    // Once with no pointer and once with the pointer inside the face: the control's hot flag
    // follows, and its corner turns the highlight colour when hot.
    for (const auto& pointer : {std::optional<std::pair<int, int>>(), std::optional(std::pair {face->left + 5, face->top + 5})}) {
        bar.paint(f.picture, f.resources.resources, {0, 0, 160, 30}, pointer, false);
        EXPECT_EQ(bar.control(600)->hot, pointer.has_value());
        EXPECT_TRUE(same_as_alone(painted_alone())) << pointer.has_value();
        EXPECT_EQ(f.at(face->left, face->top), f.sys(pointer ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }
    f.snapshot("toolbar_xp_flat_combo");
    // The entry shows in the field.
    bool text_shown = false;
    // Scans the middle row of the field, stopping short of the drop button, for a text-coloured
    // pixel.
    for (int x = face->left + 2; x < face->right - CDrawButton::width; ++x)
        text_shown = text_shown || f.at(x, (face->top + face->bottom) / 2) == f.sys(COLOR_WINDOWTEXT);
    EXPECT_TRUE(text_shown);
    // Docked vertically the box is hidden with its place, and the bar paints none.
    bar.CalcDynamicLayout(-1, LM_VERTDOCK | LM_COMMIT);
    EXPECT_FALSE(bar.face_rect(600));
}

// A frame holding a drop-down bar; it answers the commands of the list given.
class drop_frame final : public FrameWnd {
public:
    using FrameWnd::FrameWnd;
    CToolBarXP bar;
    std::vector<int> commands;
    // What WM_COMMAND returns, which decides OnDropDown's answer.
    std::intptr_t answer = 0;

protected:
    int OnCreate() override { return CreateBar(bar, AFX_IDW_TOOLBAR, 0, CBRS_ALIGN_TOP, true) ? 0 : -1; }
    std::intptr_t WindowProc(const message& received) override
    {
        if (received.id == WM_COMMAND) {
            commands.push_back(static_cast<int>(received.wparam));
            return answer;
        }
        return FrameWnd::WindowProc(received);
    }
};

TEST(ToolBarXP, ADropDownReachesTheFrameAsACommand)
{
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    auto strings = platform::strings::string_table::parse("", "strings.txt");
    MenuResources menus;
    drop_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    // The bar sends (0x10000 − 32820) & 0xFFFF = 32716 to its owner. An answer of 0 maps to
    // TBDDRET_TREATPRESSED and a nonzero one to TBDDRET_DEFAULT.
    EXPECT_EQ(frame.bar.OnDropDown(queue, ID_DROP), TBDDRET_TREATPRESSED);
    frame.answer = 1;
    EXPECT_EQ(frame.bar.OnDropDown(queue, ID_DROP), TBDDRET_DEFAULT);
    EXPECT_EQ(frame.commands, (std::vector<int> {32716, 32716}));
}

// Button 0 spans x 2 to 25, and the pointer at x 5 lies left of 25 − 13, so the press is in the
// body.
TEST(ToolBarXP, APressedDropDownSplitsIntoBodyAndArrowPart)
{
    bar_fixture f;
    f.bar.SetHotItem(0);
    f.paint({5, 10}, true);
    const color highlight = f.sys(COLOR_HIGHLIGHT);
    // The body runs from 2 to 12 with a highlight outline, so x 10 is fill. The arrow box starts
    // at 11, putting its outline at 11, its fill at 12 and its right outline at 24.
    EXPECT_EQ(f.at(5, 5), f.tint(COLOR_HIGHLIGHT, 50, -50));
    EXPECT_EQ(f.at(10, 5), f.tint(COLOR_HIGHLIGHT, 50, -50)); // the body ends at right - 13
    EXPECT_EQ(f.at(11, 5), highlight);  // the arrow part's box from right - 14
    EXPECT_EQ(f.at(12, 5), f.tint(COLOR_HIGHLIGHT, 70, -66));
    EXPECT_EQ(f.at(24, 5), highlight);
    EXPECT_EQ(f.at(3 + 5, 3 + 5 + 1), (color {200, 0, 0})); // pressed: the image at offset 3
    EXPECT_EQ(f.at(2, 2), f.tint(COLOR_BTNFACE, 20, 0)); // above R: the bar's background
}

// With the pointer at x 20, past the body end at 12, the button counts as hot but not pressed.
TEST(ToolBarXP, ThePointerOverTheArrowPartLeavesTheButtonHot)
{
    bar_fixture f;
    f.bar.SetHotItem(0);
    f.paint({20, 10}, true);
    EXPECT_EQ(f.at(5, 5), f.tint(COLOR_HIGHLIGHT, 70, -57));
    EXPECT_EQ(f.at(11, 4), f.sys(COLOR_HIGHLIGHT)); // the divider at right - 14
    EXPECT_EQ(f.at(25 - 5, 12), (color {0, 0, 0}));     // a hot button's arrow is black
    EXPECT_EQ(f.at(2 + 2 + 2, 3 + 2 + 2), (color {200, 0, 0})); // raised to offset 2
    EXPECT_EQ(f.at(2 + 4 + 13, 3 + 4 + 13), f.tint(COLOR_HIGHLIGHT, 50, -66));
}

// Button text is set to a non-black colour so the check below can tell the indeterminate arrow
// from a hot one.
TEST(ToolBarXP, AnIndeterminateButtonIsRaisedInAShadowOutline)
{
    bar_fixture f;
    f.resources.colors.set(COLOR_BTNTEXT, {40, 40, 40});
    f.bar.SetButtonStyle(1, TBSTYLE_DROPDOWN);
    f.bar.SetButtonState(1, TBSTATE_ENABLED | TBSTATE_INDETERMINATE);
    // Indeterminate forces the hot look whether or not the button is the hot item, so both passes
    // expect the same pixels.
    for (int hot : {-1, 1}) {
        f.bar.SetHotItem(hot);
        f.paint();
        const color shadow = f.sys(COLOR_BTNSHADOW);
        EXPECT_EQ(f.at(25, 10), shadow) << hot;
        EXPECT_EQ(f.at(47, 10), shadow);
        EXPECT_EQ(f.at(30, 3), shadow);
        EXPECT_EQ(f.at(30, 22), shadow);
        EXPECT_EQ(f.at(25 + 2 + 2, 3 + 2 + 2), blue);                        // image at offset 2
        EXPECT_EQ(f.at(25 + 4 + 13, 3 + 4 + 13), f.tint(COLOR_BTNFACE, -20, 0)); // silhouette at 4
        EXPECT_EQ(f.at(48 - 5, 12), (color {40, 40, 40}));                      // never black
    }
}

// The separator spans 48 to 56, so its line is at x (48 + 56) / 2 − 1 = 51, running from r.top + 2
// to r.bottom − 2: rows 5 to 20, with rows 4 and 21 left as background.
TEST(ToolBarXP, SeparatorsDisabledHiddenAndUnclippedButtons)
{
    bar_fixture f;
    f.bar.EnableButton(100, false);
    f.bar.SetButtonState(3, TBSTATE_ENABLED | TBSTATE_HIDDEN);
    f.paint({-1, -1}, false, {0, 0, 60, 30});
    EXPECT_EQ(f.at(51, 5), f.tint(COLOR_BTNFACE, -15, 0)); // the separator line
    EXPECT_EQ(f.at(51, 20), f.tint(COLOR_BTNFACE, -15, 0));
    EXPECT_EQ(f.at(51, 21), f.tint(COLOR_BTNFACE, 20, 0));
    EXPECT_EQ(f.at(51, 4), f.tint(COLOR_BTNFACE, 20, 0));
    // Disabled: only a silhouette at offset 3.
    EXPECT_EQ(f.at(25 + 3 + 2, 3 + 3 + 2), f.tint(COLOR_BTNFACE, -27, 0));
    EXPECT_EQ(f.at(58, 10), f.tint(COLOR_BTNFACE, 20, 0)); // hidden: background only
    // A clip of 60 wide leaves x 70 white.
    EXPECT_EQ(f.at(70, 10), (color {255, 255, 255}));         // outside the clip: untouched
}

}
}
