/*
 * Checks the view's mouse handling and painting through kestrom_fixture: drawing rectangles,
 * circles and polygons, selecting, reshaping and moving areas, the link dialogs and the context
 * menu, and what the canvas shows. Each test starts the editor on the 200 by 100 white picture or
 * a picture of its own, drives it with drag, click, mouse and command, and reads the result back
 * through saved_records, which gives the areas as Save and Exit would write them.
 */
#include "kestrom_fixture.h"

using namespace kestrom_testing;
using namespace imagemap;

TEST(KestromView, ARectDragMakesARectangleAndAClickOnEmptyPictureReturnsToSelect)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
    EXPECT_FALSE(k.modified());
    k.command(ID_TOOL_RECT);
    // The rectangle tool sets a cross cursor over the view.
    EXPECT_EQ(k.queue.cursor(k.view().window()), cursor_shape::cross);
    k.drag(10, 10, 60, 50);
    EXPECT_TRUE(k.modified());
    EXPECT_EQ(k.saved_records(), (std::vector<area_record> {{"rect", "10,10,60,50"}}));
    // Capture taken at the press must be released by the button release.
    EXPECT_EQ(k.queue.capture(), 0u) << "the capture ends with the button";

    k.command(ID_TOOL_RECT);
    // With the rectangle tool, a click that does not drag draws nothing, returns to the select
    // tool and leaves nothing selected.
    k.click(150, 80);
    EXPECT_EQ(k.view().current_tool(), tool::select);
    EXPECT_EQ(k.queue.cursor(k.view().window()), cursor_shape::arrow);
    EXPECT_EQ(k.view().shapes().size(), 1u) << "a click draws nothing";
    EXPECT_EQ(k.view().selected_shape(), nullptr);
}

TEST(KestromView, HandleAndBodyDragsReshapeAndMoveTheSelectedArea)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    k.command(ID_TOOL_CIRCLE);
    k.drag(100, 50, 103, 54);
    // The radius is the distance from the press, sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_EQ(k.saved_records(), (std::vector<area_record> {{"circ", "100,50,5"}}));
    k.command(ID_TOOL_RECT);
    k.drag(10, 10, 60, 50);
    k.click(30, 30);
    ASSERT_NE(k.view().selected_shape(), nullptr);
    // The handle drag moves the corner from 60,50 to 80,70, giving 10,10,80,70; the body drag then
    // shifts the whole area by 5,2 to 15,12,85,72.
    k.drag(60, 50, 80, 70); // the bottom-right handle
    k.drag(20, 20, 25, 22); // the body
    EXPECT_EQ(k.saved_records(), (std::vector<area_record> {{"circ", "100,50,5"}, {"rect", "15,12,85,72"}}));
    // Delete is enabled only while an area is selected, as the check after deleting shows.
    EXPECT_EQ(k.enabled(ID_EDIT_DELETE), true);
    k.command(ID_EDIT_DELETE);
    EXPECT_EQ(k.saved_records(), (std::vector<area_record> {{"circ", "100,50,5"}})) << "a deleted area leaves no line";
    EXPECT_FALSE(k.enabled(ID_EDIT_DELETE));
}

namespace {

// A polygon's points clicked as a user does: a drag from the first point to the second, then a
// press at each point and a move on to the next, which then follows the mouse.
void draw_polygon_points(kestrom_fixture& k, const std::vector<std::pair<int, int>>& points)
{
    // At least two points are needed. The first drag places the first two points; each later press
    // and move adds one, and no release follows the last move, so the final point keeps following
    // the mouse until a double click or a tool command ends the polygon.
    k.mouse(WM_LBUTTONDOWN, points[0].first, points[0].second, MK_LBUTTON);
    k.mouse(WM_MOUSEMOVE, points[1].first, points[1].second, MK_LBUTTON);
    k.mouse(WM_LBUTTONUP, points[1].first, points[1].second);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        k.mouse(WM_LBUTTONDOWN, points[i].first, points[i].second, MK_LBUTTON);
        k.mouse(WM_MOUSEMOVE, points[i + 1].first, points[i + 1].second, MK_LBUTTON);
    }
}

}

TEST(KestromView, APolygonIsDrawnByClicksAndEndedByADoubleClick)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    k.command(ID_TOOL_POLYGON);
    draw_polygon_points(k, {{10, 10}, {90, 10}, {90, 80}, {10, 80}});
    // The double click at the last point ends the polygon and its capture; the record holds the
    // four points once each.
    k.mouse(WM_LBUTTONDBLCLK, 10, 80, MK_LBUTTON);
    EXPECT_FALSE(k.view().capturing());
    EXPECT_EQ(k.saved_records(), (std::vector<area_record> {{"poly", "10,10,90,10,90,80,10,80"}}));

    // Choosing a tool ends a polygon being drawn: its last point stays where it was clicked,
    // and a press on one of its points drags that point.
    k.command(ID_TOOL_POLYGON);
    // The last point is given twice, so the polygon ends up with that point repeated.
    draw_polygon_points(k, {{110, 10}, {150, 10}, {150, 50}, {150, 50}});
    k.command(ID_TOOL_SELECT);
    EXPECT_FALSE(k.view().capturing());
    // The press lands on the second point, so only that point moves, to 170,20.
    k.drag(150, 10, 170, 20);
    EXPECT_EQ(k.saved_records(),
        (std::vector<area_record> {{"poly", "10,10,90,10,90,80,10,80"}, {"poly", "110,10,170,20,150,50,150,50"}}));
}

TEST(KestromView, ARightClickSelectsTheTopmostAreaAndItsMenuLinksIt)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    k.command(ID_TOOL_RECT);
    k.drag(10, 10, 100, 90);
    k.command(ID_TOOL_RECT);
    k.drag(50, 50, 150, 95);
    k.command(ID_TOOL_SELECT);
    // A click on empty picture clears any selection before the right click.
    k.click(180, 5); // nothing selected
    // The popup answer and the dialog script are queued before the right button is released.
    k.host.popup_answers.push_back(ID_INSERT_HYPERLINK);
    k.host.expect_dialog(IDD_CLICK_TO, [](platform::ui::testing::DialogDriver& driver) {
        EXPECT_EQ(driver.current().GetWindowText(), "Hyperlink Properties");
        driver.type(1007, "http://Example.com/Shop");
        driver.type(1004, "Our \"Shop\"");
        driver.ok();
    });
    k.mouse(WM_RBUTTONUP, 60, 60);
    ASSERT_EQ(k.host.popups_shown.size(), 1u);
    const auto& items = k.host.popups_shown[0].items();
    ASSERT_TRUE(items.front().submenu);
    EXPECT_EQ(items.front().submenu->items().front().id, ID_INSERT_HYPERLINK);
    // The release at 60,60 lies inside both rectangles, and the later one is selected.
    EXPECT_EQ(k.view().selected_shape(), k.view().shapes()[1].get()) << "the one drawn last is on top";
    EXPECT_EQ(k.saved_records()[1], (area_record {"rect", "50,50,150,95", "Our \"Shop\"", "http://Example.com/Shop", hyperlink}));
    // Once an area is linked, adding a pull file is disabled and Properties is enabled.
    EXPECT_FALSE(k.enabled(ID_INSERT_PULLFILE)) << "a linked area takes no second link";
    EXPECT_TRUE(k.enabled(ID_EDIT_PROPERTIES));
}

TEST(KestromView, LinkDialogsFillFromTheRecordAndDetachKeepsTheArea)
{
    kestrom_fixture k;
    k.start({"-i" + k.white_picture()});
    const struct {
        int command;
        int dialog;
        platform::ui::testing::ScriptedHost::Script script;
        area_record expected;
    } rows[] = {
        {ID_INSERT_PULLFILE, IDD_PULL_FILE,
            [](platform::ui::testing::DialogDriver& driver) {
                driver.click(1085);
                EXPECT_FALSE(driver.current().item(3).enabled) << "no browsing for a file hosted outside";
                driver.type(1003, "http://files.example/Price List.pdf");
                driver.type(1004, "Prices");
                driver.ok();
            },
            {"rect", "", "Prices", "http://files.example/Price List.pdf", pull_file}},
        {ID_INSERT_CLICKTO, IDD_CLICK_TO,
            [](platform::ui::testing::DialogDriver& driver) {
                EXPECT_EQ(driver.current().GetWindowText(), "Click-To Properties");
                driver.type(1007, "https://shop.example/Buy");
                driver.ok();
            },
            {"rect", "", "", "https://shop.example/Buy", click_to}},
        {ID_INSERT_MAILTO, IDD_MAIL_TO,
            [](platform::ui::testing::DialogDriver& driver) {
                driver.type(1007, "Sales@Example.com");
                driver.type(1087, "Q&A: price?");
                driver.type(1004, "Write");
                driver.ok();
            },
            {"rect", "", "Write", "mailto:Sales@Example.com?subject=Q%26A%3A%20price%3F", mail_to}},
    };
    // Each row draws a 40-wide rectangle 60 to the right of the last, at 10, 70 and 130; only
    // href, alt and kind are compared, so the empty coords in the expectations are not checked.
    int left = 10;
    for (const auto& row : rows) {
        k.command(ID_TOOL_RECT);
        k.drag(left, 10, left + 40, 50);
        left += 60;
        k.host.expect_dialog(row.dialog, row.script);
        k.command(row.command);
        auto* record = k.view().selected_shape()->record();
        EXPECT_EQ(record->href, row.expected.href);
        EXPECT_EQ(record->alt, row.expected.alt);
        EXPECT_EQ(record->kind, row.expected.kind);
    }
    // Properties of the mail-to: the address and subject come back apart.
    k.host.expect_dialog(IDD_MAIL_TO, [](platform::ui::testing::DialogDriver& driver) {
        EXPECT_EQ(driver.current().GetDlgItemText(1007), "Sales@Example.com");
        EXPECT_EQ(driver.current().GetDlgItemText(1087), "Q&A: price?");
        driver.type(1087, "Hello");
        driver.ok();
    });
    // Properties reopens the mail-to dialog with the address and decoded subject split apart
    // again, and a new subject rebuilds the link.
    k.command(ID_EDIT_PROPERTIES);
    EXPECT_EQ(k.view().selected_shape()->record()->href, "mailto:Sales@Example.com?subject=Hello");
    // Properties of the pull file: hosted outside is checked for an address.
    k.click(5, 5);
    k.click(30, 30);
    k.host.expect_dialog(IDD_PULL_FILE, [](platform::ui::testing::DialogDriver& driver) {
        EXPECT_EQ(driver.current().GetDlgItemText(1003), "http://files.example/Price List.pdf");
        EXPECT_TRUE(driver.current().IsDlgButtonChecked(1085));
        // Cancel leaves the record as it was.
        driver.cancel();
    });
    k.command(ID_EDIT_PROPERTIES);
    EXPECT_EQ(k.host.pending(), 0u);
    k.command(ID_EDIT_DETACH);
    // Detaching drops the link but keeps the area; its record goes back to the defaults, as the
    // front record below shows.
    EXPECT_EQ(k.view().selected_shape()->record()->kind, no_link);
    EXPECT_EQ(k.saved_records().size(), 3u) << "the detached area stays";
    EXPECT_EQ(k.saved_records().front(), (area_record {"rect", "10,10,50,50"}));
}

TEST(KestromView, PaintsThePictureStretchedTheAreasBlendedAndTheSelectedHandles)
{
    kestrom_fixture k;
    const auto red = make_picture(k.folder.file("red.png"), 20, 10, {255, 0, 0});
    // The 20 by 10 red picture is stretched to 100 by 50 by the -w and -h switches.
    k.start({"-i" + red, "-w100", "-h50"});
    k.command(ID_TOOL_RECT);
    k.drag(10, 10, 60, 40);
    const auto& canvas = k.painted();
    EXPECT_EQ(canvas.pixel(95, 45), (platform::gfx::color {255, 0, 0})) << "the picture fills -w by -h";
    // 105,45 lies right of the stretched picture, in the workspace colour.
    EXPECT_EQ(canvas.pixel(105, 45), system_colors().GetSysColor(COLOR_APPWORKSPACE));
    const auto inside = canvas.pixel(30, 25);
    ASSERT_TRUE(inside);
    // The area is filled with grey 200 at half strength over red, giving red (255 + 200) / 2 = 227
    // and green 100, within 2.
    EXPECT_NEAR(inside->red, (255 + 200) / 2, 2) << "half-transparent grey over red";
    EXPECT_NEAR(inside->green, 200 / 2, 2);
    EXPECT_EQ(canvas.pixel(30, 10), (platform::gfx::color {0, 0, 0})) << "the outline";
    // The bottom-right corner at 60,40 gets a white handle square with a black ring 3 pixels to
    // its left.
    EXPECT_EQ(canvas.pixel(60, 40), (platform::gfx::color {255, 255, 255})) << "a selected corner's white square";
    EXPECT_EQ(canvas.pixel(57, 40), (platform::gfx::color {0, 0, 0})) << "its ring";
    // 150,45 is right of the 100-wide picture, so the click clears the selection and the handle
    // goes.
    k.click(150, 45); // deselects
    EXPECT_NE(k.painted().pixel(60, 40), (platform::gfx::color {255, 255, 255}));
}

TEST(KestromView, AreasAtTheEndsOfIntAreSelectedAndPaintedWithTheirHandles)
{
    // A hand-written map may put corners anywhere an int reaches; the ones on the picture show.
    const struct {
        const char* area;
        int x, y; // a visible corner, and its handle
    } maps[] = {
        {"<area shape=rect coords=\"-2147483648,-2147483648,150,80\" nohref>", 150, 80},
        {"<area shape=rect coords=\"20,20,2147483647,2147483647\" nohref>", 20, 20},
        {"<area shape=poly coords=\"-2147483648,0,150,0,150,80,2147483647,2147483647\" nohref>", 150, 80},
    };
    for (const auto& map : maps) {
        SCOPED_TRACE(map.area);
        kestrom_fixture k;
        std::ofstream(k.map_path()) << map.area;
        k.start({"-i" + k.white_picture(), "-f" + k.map_path()});
        // 100,50 is inside each of these areas, so the click selects it.
        k.click(100, 50);
        ASSERT_NE(k.view().selected_shape(), nullptr);
        const auto& canvas = k.painted();
        EXPECT_EQ(canvas.pixel(map.x, map.y), (platform::gfx::color {255, 255, 255})) << "the handle's white square";
        EXPECT_EQ(canvas.pixel(map.x - 3, map.y), (platform::gfx::color {0, 0, 0})) << "its ring";
        // Loading and selecting an area leaves the document unmodified.
        EXPECT_FALSE(k.modified());
    }
}
