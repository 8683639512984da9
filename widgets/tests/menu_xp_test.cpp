/*
 * Tests how CMenuXP sizes and paints menus, and how its menu windows draw borders and shadows.
 * Each test builds a menu_fixture. Its constructor installs the hook, loads a frame whose File
 * menu holds Open, a separator and Exit, styles and prepares the bar, and lends a toolbar whose
 * two-image strip gives the items their pictures. A MenuDriver then opens, measures, draws, types
 * into or paints the menus. The pixel checks depend on the test font's numbers: 13-pixel lines and
 * 6 pixels a character.
 */
#include "widget_fixture.h"

#include "platform/strings/string_table.h"
#include "platform/testing/test_services.h"
#include "platform/ui/frame_resources.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/testing/menu_driver.h"
#include "platform/ui/windows_version.h"
#include "widgets/colors.h"
#include "widgets/image_drawing.h"
#include "widgets/menu_window_xp.h"
#include "widgets/menu_xp.h"

#include <functional>

namespace widgets::testing {
namespace {

using namespace platform::ui;
using platform::gfx::bitmap;
using platform::ui::testing::MenuDriver;

// The toolbar resources list these commands in the order their images sit in the strip, so Open
// takes image 0 and Exit takes image 1.
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_APP_EXIT = 57665;
// The fill colours of the two images; the tests find where an image landed by looking for them.
const color red {200, 0, 0};
const color blue {0, 0, 200};

// A strip of two 16 x 16 images: a red and a blue square, each with a clear 2-pixel rim.
std::shared_ptr<const ImageList> two_images()
{
    // Two 16-pixel cells side by side make the 32-pixel width.
    auto strip = bitmap::blank(32, 16);
    {
        // The block ends the pixel access before the strip is moved into the image list.
        bitmap::pixel_access pixels(strip);
        // Rows and columns 2 to 13 are filled, so 2 pixels stay clear on every side; a drawn image
        // at offset 2 shows red from offset 4.
        for (int y = 2; y < 14; ++y) {
            for (int x = 2; x < 14; ++x) {
                pixels.set(x, y, red);
                pixels.set(16 + x, y, blue);
            }
        }
    }
    // 16 is the width of each image in the strip, which gives two images.
    return std::make_shared<const ImageList>(std::move(strip), 16);
}

// A frame whose menus the look draws: its four menu messages go to CMenuXP, its toolbars
// (not shown) lend their images.
class menu_frame final : public FrameWnd {
public:
    // The frame keeps only a reference to the look. menu_fixture declares look before frame, so
    // the look is built first and destroyed last.
    menu_frame(MessageQueue& queue, const platform::strings::string_table& strings, const MenuResources& menus, CMenuXP& look)
        : FrameWnd(queue, strings, menus), look_(look)
    {
    }
    // Toolbars searched in order for an item's image; the first one that has the command wins.
    std::vector<const ToolBar*> lenders;

protected:
    std::intptr_t WindowProc(const message& received) override
    {
        // A returned value means CMenuXP handled the message, and it becomes the answer; an empty
        // result falls through to the default frame handling.
        if (auto answer = look_.OnFrameMessage(*this, received, lenders))
            return *answer;
        return FrameWnd::WindowProc(received);
    }

private:
    CMenuXP& look_;
};

// With screen_shadows false the host has no popup shadows, so the program draws its own. With
// style false the frame's menus are left as they are.
struct menu_fixture : host_fixture {
    explicit menu_fixture(bool screen_shadows = true, bool style = true)
    {
        host.popup_shadows = screen_shadows;
        look.InitializeHook();
        EXPECT_TRUE(frame.LoadFrame(1));
        queue.bring_to_front(frame.window());
        look.EnableMenuStyle(frame.window(), style);
        look.PrepareMenuBar(frame.window(), frame.GetMenu());
        images.LoadToolBar(&image_bar);
        images.SetImageList(two_images());
        frame.lenders = {&images};
        // The driver is built last because it needs the frame's window, which exists only after
        // LoadFrame; the optional defers its construction.
        driver.emplace(queue, frame.window(), paint.resources);
    }
    // File is the bar's first item, and its popup is the menu most tests use.
    MenuModel& file_menu() { return *frame.GetMenu()->at(0).submenu; }

    // Members are declared in dependency order, since their initialisers use earlier ones: the
    // queue needs the clock, the look needs the queue and paint, and the frame needs the strings,
    // menus and look.
    platform::ui::testing::ManualClock clock;
    MessageQueue queue {clock};
    test_resources paint;
    platform::strings::string_table strings = platform::strings::string_table::parse("", "strings.txt");
    // One popup: Open with the shortcut Ctrl+O after a tab, a separator, then Exit.
    MenuResources menus = MenuResources::parse("menu 1\n popup \"&File\"\n  item 57601 \"&Open\\tCtrl+O\"\n"
                                               "  separator\n  item 57665 \"E&xit\"\n end\nend\n",
        "menus.txt");
    CMenuXP look {queue, host, paint.resources};
    menu_frame frame {queue, strings, menus, look};
    // Lists Open then Exit, matching the two cells of the strip.
    ToolbarResource image_bar {244, 16, 15, {ID_FILE_OPEN, ID_APP_EXIT}};
    ToolBar images;
    std::optional<MenuDriver> driver;
};

TEST(MenuXP, PreparedItemsMeasureFromTheMenusFont)
{
    menu_fixture f;
    MenuDriver driver(f.queue, f.frame.window(), f.paint.resources);
    driver.open(f.file_menu(), 10, 30);
    auto& menu = f.file_menu();
    // The test font: 13-pixel lines, 6 pixels a character. "Open" 24, "Ctrl+O" 36.
    const int height = std::max(13 + 2, 16) + 4;
    EXPECT_EQ(menu.at(0).data, popup_item_data(height, 36, 24));
    // A separator stores half a line plus 2: 13 / 2 + 2 = 8, which is also its measured height.
    EXPECT_EQ(menu.at(1).data, 13u / 2 + 2);
    for (std::size_t i = 0; i < menu.count(); ++i)
        EXPECT_TRUE(menu.at(i).owner_drawn) << i;
    auto open = driver.measure(menu, 0);
    EXPECT_EQ(open.itemHeight, 20);
    // Label 24 plus shortcut 36 plus a fixed 42 gives 102.
    EXPECT_EQ(open.itemWidth, 24 + 36 + 42);
    EXPECT_EQ(driver.measure(menu, 1).itemHeight, 8);

    // The menu bar: its items keep their text width in the high word.
    auto& bar = *f.frame.GetMenu();
    EXPECT_TRUE(bar.at(0).owner_drawn);
    // "File" is 4 characters, or 24 pixels, kept in the high word.
    EXPECT_EQ(bar.at(0).data, 24u << 16);
    auto file = driver.measure(bar, 0);
    EXPECT_EQ(file.itemHeight, 0);
    // The bar item measures its text width plus 4, 28 wide; height 0 is left to the bar.
    EXPECT_EQ(file.itemWidth, 28);
}

TEST(MenuXP, AWideShortcutStoresItsLowByteYetTheItemFits)
{
    menu_fixture f;
    // 50 characters at 6 pixels each make 300.
    f.file_menu().at(0).text = "&Open\t" + std::string(50, 'W'); // 300 pixels
    MenuDriver driver(f.queue, f.frame.window(), f.paint.resources);
    driver.open(f.file_menu(), 10, 30);
    // 300 is 0x12C. Only its low byte, 0x2C or 44, fits in bits 8 to 15 of the data.
    EXPECT_EQ((f.file_menu().at(0).data >> 8) & 0xFF, 44u);
    // The measured width still uses the full 300: 24 + 300 + 42.
    EXPECT_EQ(driver.measure(f.file_menu(), 0).itemWidth, 24 + 300 + 42);
}

TEST(MenuXP, MenusOfFramesWithoutTheStyleAndSystemMenusKeepTheirLook)
{
    {
        menu_fixture f(true, false);
        MenuDriver driver(f.queue, f.frame.window(), f.paint.resources);
        driver.open(f.file_menu(), 10, 30);
        EXPECT_FALSE(f.file_menu().at(0).owner_drawn);
        EXPECT_FALSE(f.frame.GetMenu()->at(0).owner_drawn);
        // Unstyled frames create no menu windows at all.
        EXPECT_EQ(f.look.menu_window_count(), 0u);
    }
    menu_fixture f;
    MenuDriver driver(f.queue, f.frame.window(), f.paint.resources);
    // Opened with the trailing flag set, even a styled frame's menu stays not owner-drawn.
    driver.open(f.file_menu(), 10, 30, 0, true);
    EXPECT_FALSE(f.file_menu().at(0).owner_drawn);
}

TEST(MenuXP, ItemsBorrowTheFirstToolbarsImage)
{
    menu_fixture f;
    ToolBar second;
    // This toolbar lists the commands in reverse, so Open would take image 1 here; the test shows
    // the first lender's image 0 is used instead.
    ToolbarResource other {245, 16, 15, {ID_APP_EXIT, ID_FILE_OPEN}};
    second.LoadToolBar(&other);
    second.SetImageList(two_images());
    f.frame.lenders = {&f.images, &second};
    MenuDriver driver(f.queue, f.frame.window(), f.paint.resources);
    driver.open(f.file_menu(), 10, 30);
    auto open = f.look.read_item(f.file_menu(), 0);
    EXPECT_EQ(open.image.list, f.images.GetImageList());
    EXPECT_EQ(open.image.index, 0);
    EXPECT_EQ(open.text, "&Open\tCtrl+O");
    EXPECT_EQ(open.label(), "&Open");
    EXPECT_EQ(open.shortcut(), "Ctrl+O");
    EXPECT_EQ(f.look.read_item(f.file_menu(), 2).image.index, 1);
    // The separator is recognised, and Exit takes image 1 from the first lender.
    EXPECT_TRUE(f.look.read_item(f.file_menu(), 1).is_separator);
}

// Paints item `position` of the File menu, 120 x 20 at the top of a picture, in the state.
bitmap paint_item(menu_fixture& f, std::size_t position, unsigned state)
{
    // The menu is reopened on each call, so any change to an item's state is prepared again before
    // drawing.
    f.driver->open(f.file_menu(), 10, 30);
    // The picture is larger than the 120 x 20 item, so pixels outside the item stay empty and show
    // whether anything spilled out.
    auto picture = bitmap::blank(130, 24);
    f.driver->draw(f.file_menu(), position, picture, {0, 0, 120, 20}, state);
    return picture;
}

TEST(MenuXP, PaintsPopupItemsByTheirState)
{
    menu_fixture f;
    const color face = f.paint.colors.GetSysColor(COLOR_BTNFACE);
    const color highlight = f.paint.colors.GetSysColor(COLOR_HIGHLIGHT);
    // The image column is the face lightened by 20, and the text area the face lightened by 75.
    const color column = adjust_color_hls(face, 20, 0);
    const color text_area = adjust_color_hls(face, 75, 0);

    auto plain = paint_item(f, 0, 0);
    EXPECT_EQ(plain.pixel(1, 1), column);
    EXPECT_EQ(plain.pixel(2 + 2, 2 + 2), red); // the image at (left + 2, top + 2)
    EXPECT_EQ(plain.pixel(3, 3), column);      // its clear rim
    EXPECT_EQ(plain.pixel(25, 1), text_area);
    // The label starts at x = 30, so one pixel in falls on the "O".
    EXPECT_EQ(plain.pixel(30 + 1, 10), f.paint.colors.GetSysColor(COLOR_MENUTEXT)); // "O" at x = 30
    EXPECT_EQ(plain.pixel(125, 10), std::nullopt); // nothing outside the item

    auto selected = paint_item(f, 0, ODS_SELECTED);
    EXPECT_EQ(selected.pixel(0, 0), highlight);
    EXPECT_EQ(selected.pixel(25, 1), adjust_color_hls(highlight, 70, -57));
    // A selected image is drawn 1 pixel up and left, at +1, with its silhouette behind at +3. The
    // red square's last pixel, offset 13, lands at 16.
    EXPECT_EQ(selected.pixel(1 + 2, 1 + 2), red);                                 // image raised to +1
    EXPECT_EQ(selected.pixel(3 + 13, 3 + 13), adjust_color_hls(highlight, 50, -66)); // silhouette at +3

    // A disabled item is painted unselected, its image a silhouette.
    f.file_menu().at(0).enabled = false;
    auto disabled = paint_item(f, 0, ODS_SELECTED);
    // Disabled items ignore ODS_SELECTED, so the column keeps its plain colour.
    EXPECT_EQ(disabled.pixel(1, 1), column);
    EXPECT_EQ(disabled.pixel(4, 4), adjust_color_hls(face, -27, 0));
    EXPECT_EQ(disabled.pixel(30 + 1, 10), adjust_color_hls(face, -18, 0));
    f.file_menu().at(0).enabled = true;

    // Checked with an image: the box behind the image, which is not raised when selected.
    f.file_menu().at(0).checked = true;
    auto checked = paint_item(f, 0, ODS_SELECTED);
    EXPECT_EQ(checked.pixel(1, 1), highlight);
    // The check box edge is at (2, 2). The image stays at +2, so (4, 4) is red and not raised.
    EXPECT_EQ(checked.pixel(2, 2), adjust_color_hls(highlight, 50, -50));
    EXPECT_EQ(checked.pixel(4, 4), red);
    EXPECT_EQ(checked.pixel(3 + 13, 3 + 13), adjust_color_hls(highlight, 50, -50));

    // Checked without an image: the check mark in the text colour.
    menu_fixture g;
    // With no lenders Exit has no image, so a checked Exit gets a drawn check mark.
    g.frame.lenders.clear();
    g.file_menu().at(2).checked = true;
    auto exit = paint_item(g, 2, 0);
    // The check box is painted in the selection colour even when the item is not selected.
    EXPECT_EQ(exit.pixel(2, 2), adjust_color_hls(highlight, 70, -57));
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 5; x < 20; ++x)
            ink += exit.pixel(x, y) == g.paint.colors.GetSysColor(COLOR_MENUTEXT);
    // More than 10 text-coloured pixels in the column show a mark was drawn.
    EXPECT_GT(ink, 10);

    auto separator = paint_item(f, 1, 0);
    // The separator line runs from x = 30 to x = 118 on the middle row; x = 29 and x = 119 stay in
    // the text-area colour.
    EXPECT_EQ(separator.pixel(30, 10), adjust_color_hls(face, -18, 0));
    EXPECT_EQ(separator.pixel(118, 10), adjust_color_hls(face, -18, 0));
    EXPECT_EQ(separator.pixel(119, 10), text_area);
    EXPECT_EQ(separator.pixel(29, 10), text_area);
}

TEST(MenuXP, AnEmptyLabelShowsOnlyItsBackground)
{
    menu_fixture f;
    // The label before the tab is empty.
    f.file_menu().at(0).text = "\tCtrl+O";
    f.file_menu().at(0).checked = true;
    auto picture = paint_item(f, 0, 0);
    const color face = f.paint.colors.GetSysColor(COLOR_BTNFACE);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(picture.pixel(x, y), adjust_color_hls(face, x < 22 ? 20 : 75, 0)) << x << "," << y;
    }
}

TEST(MenuXP, AnOpenedMenuBarItemIsBoxedAndShaded)
{
    menu_fixture f;
    const color face = f.paint.colors.GetSysColor(COLOR_BTNFACE);
    auto& bar = *f.frame.GetMenu();
    auto picture = bitmap::blank(40, 20);
    f.driver->draw(bar, 0, picture, {0, 0, 40, 20}, ODS_SELECTED);
    // A dark outline boxes columns 0 to 35, and a 4-pixel shade strip lies to its right.
    EXPECT_EQ(picture.pixel(0, 0), f.paint.colors.GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(picture.pixel(35, 5), f.paint.colors.GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(picture.pixel(37, 3), face);                 // the strip above its shade
    EXPECT_EQ(picture.pixel(36, 19), shade(face, 3));      // next to the box: 78 %
    EXPECT_EQ(picture.pixel(39, 19), shade(face, 0));      // outer edge: 93 %
    const rect frame = f.queue.bounds(f.frame.window());
    // The opened item's rectangle is kept in screen terms: the frame's origin plus 36 x 20.
    EXPECT_EQ(f.look.opened_item_rect(), (rect {frame.left, frame.top, frame.left + 36, frame.top + 20}));

    // Hot, not opened: the selection box and a plain strip; disabled, filled with the face.
    picture = bitmap::blank(40, 20);
    f.driver->draw(bar, 0, picture, {0, 0, 40, 20}, ODS_HOTLIGHT);
    // A hot item gets the selection colour inside, with no shade strip beside it.
    EXPECT_EQ(picture.pixel(5, 5), adjust_color_hls(f.paint.colors.GetSysColor(COLOR_HIGHLIGHT), 70, -57));
    EXPECT_EQ(picture.pixel(38, 19), face);
    bar.at(0).enabled = false;
    f.driver->draw(bar, 0, picture, {0, 0, 40, 20}, ODS_HOTLIGHT);
    // A disabled hot item is filled with the face lightened by 73; once the menu is also inactive,
    // it gets the plain face.
    EXPECT_EQ(picture.pixel(5, 5), adjust_color_hls(face, 73, 0));
    f.driver->draw(bar, 0, picture, {0, 0, 40, 20}, ODS_HOTLIGHT | ODS_INACTIVE);
    EXPECT_EQ(picture.pixel(5, 5), face);
}

TEST(MenuXP, TypedLettersChooseByMnemonic)
{
    menu_fixture f;
    MenuModel menu;
    for (const char* text : {"A&&B", "&File", "&Find", "Bo&x\tCtrl+X"})
        menu.append({.id = 100 + static_cast<int>(menu.count()), .text = text});
    f.look.PrepareMenu(menu, true, false, {});
    struct typed {
        char letter;
        unsigned flags;
        std::intptr_t answer;
    };
    // Each answer holds the item's position in the low word and MNC_EXECUTE in the high word.
    for (const auto& c : std::vector<typed> {
             {'f', 0, 1 | (MNC_EXECUTE << 16)},       // the first of two
             {'F', MF_POPUP, 1 | (MNC_EXECUTE << 16)},
             {'b', 0, 0},                             // after "&&"
             {'x', 0, 3 | (MNC_EXECUTE << 16)},
             {'t', 0, 0},                             // in the shortcut
             {'f', MF_POPUP | MF_SYSMENU, 0},
             {'f', MF_SYSMENU, 0},
         }) {
        EXPECT_EQ(f.look.OnMenuChar(menu, c.letter, c.flags), c.answer) << c.letter << " " << c.flags;
    }
    // Through the frame, from the open menu.
    f.driver->open(f.file_menu(), 10, 30);
    // In the File menu, x belongs to Exit at position 2.
    EXPECT_EQ(f.driver->type('x'), 2 | (MNC_EXECUTE << 16));
}

// In the program's own menus a typed letter runs the item that shows it: no two items of one
// menu share a letter, or the first would run where the user asked for the other. The one
// pair left is the editors' "&Save" beside the document's "&Save and Exit".
TEST(MenuXP, EveryLetterOfTheProgramsMenusRunsTheItemThatShowsIt)
{
    menu_fixture f;
    const auto menus = MenuResources::load(platform::testing::share_folder() + "/talverin/menus.txt");
    // Held in a std::function so the lambda can call itself for submenus.
    std::function<void(MenuModel&, const std::string&)> check = [&](MenuModel& menu, const std::string& where) {
        f.look.PrepareMenu(menu, true, false, {});
        for (std::size_t position = 0; position < menu.count(); ++position) {
            const MenuItem& item = menu.items()[position];
            if (item.submenu)
                check(*item.submenu, where + " > " + item.text);
            // Only the part before the tab can hold a mnemonic.
            const std::string label = item.text.substr(0, item.text.find('\t'));
            const auto mark = label.find('&');
            // Skips labels with no mark, a trailing "&", an escaped "&&", and the one pair named
            // above.
            if (mark == std::string::npos || mark + 1 >= label.size() || label[mark + 1] == '&'
                || label == "&Save and Exit")
                continue;
            EXPECT_EQ(f.look.OnMenuChar(menu, label[mark + 1], MF_POPUP), static_cast<std::intptr_t>(position) | (MNC_EXECUTE << 16))
                << where << ": " << label;
        }
    };
    int checked = 0;
    // Scans ids 0 to 999 for the menus the resource defines.
    for (int id = 0; id < 1000; ++id) {
        if (!menus.contains(id))
            continue;
        ++checked;
        check(*menus.make(id), "menu " + std::to_string(id));
    }
    // More than 5 menus must be found, so an empty or missing file fails instead of passing with
    // nothing checked.
    EXPECT_GT(checked, 5);
}

TEST(MenuXP, SubMenusThatAreGoneLeaveTheMaps)
{
    menu_fixture f;
    auto inner = std::make_shared<MenuModel>();
    inner->append({.id = 300, .text = "&Inner"});
    MenuModel outer;
    outer.append({.text = "&More", .submenu = inner});
    // The count already holds the File menu kept when the bar was prepared.
    const auto kept = f.look.kept_submenu_count(); // the menu bar's File menu
    f.look.PrepareMenu(outer, true, false, {});
    EXPECT_EQ(f.look.read_item(outer, 0).text, "&More");
    EXPECT_EQ(f.look.kept_submenu_count(), kept + 1);
    outer.at(0).submenu.reset();
    inner.reset();
    // Entries for submenus that no longer exist are dropped on the next PrepareMenu, whichever
    // menu it prepares.
    f.look.PrepareMenu(f.file_menu(), true, false, {});
    EXPECT_EQ(f.look.kept_submenu_count(), kept);
}

TEST(MenuXP, UninstallingReleasesTheMenuWindowsAndTheHook)
{
    menu_fixture f;
    f.look.InitializeHook();
    // The fixture installed the hook once already, so this second call counts 2.
    EXPECT_EQ(f.look.install_count(), 2);
    f.driver->open(f.file_menu(), 10, 30);
    const window_id window = f.driver->current().window();
    ASSERT_NE(f.look.menu_window(window), nullptr);
    EXPECT_NE(f.queue.get_property(window, CMenuXP::old_proc_property), 0u);
    f.look.UninitializeHook();
    // One uninstall only uncounts; the hook stays while the count is above zero.
    EXPECT_TRUE(f.look.hooked());
    f.look.UninitializeHook();
    EXPECT_FALSE(f.look.hooked());
    EXPECT_EQ(f.look.menu_window(window), nullptr);
    // The last uninstall forgets the menu windows and clears their saved property.
    EXPECT_EQ(f.queue.get_property(window, CMenuXP::old_proc_property), 0u);
    f.look.UninitializeHook(); // nothing left to uncount
    EXPECT_EQ(f.look.install_count(), 0);
}

TEST(MenuWindowXP, OldScreensGetTheProgramsShadowOverTheCapturedBackground)
{
    menu_fixture f(false);
    // Without popup shadows the look reports this version and draws the shadow itself.
    ASSERT_EQ(f.look.version(), windows_2000);
    const color screen {200, 100, 50};
    f.host.screen_color = screen;
    f.driver->open(f.file_menu(), 100, 50);
    auto& popup = f.driver->current();
    const rect bounds = f.queue.bounds(popup.window());
    // Items: 20 + 8 + 20 high, 102 + 13 wide, in a 3-pixel border; 4 more each way, 1 up.
    EXPECT_EQ(bounds, (rect {100, 49, 100 + 115 + 6 + 4, 49 + 48 + 6 + 4}));
    // The client area leaves the 3-pixel border and the 4-pixel shadow band: 3 to 118 across, 3 to
    // 51 down.
    EXPECT_EQ(popup.client_area(), (rect {3, 3, 115 + 6 + 4 - 3 - 4, 48 + 6 + 4 - 3 - 4}));
    ASSERT_EQ(f.host.screen_grabs.size(), 1u);
    // The client area and 10 pixels more: the window with its shadow band.
    EXPECT_EQ(f.host.screen_grabs[0], bounds);

    auto picture = f.driver->paint();
    const int w = bounds.width();
    const int h = bounds.height();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picture.pixel(w - 4, 4 + i), shade(screen, i)) << i; // 93, 88, 83, 78 %
    EXPECT_EQ(picture.pixel(10, h - 4), shade(screen, 3));
    EXPECT_EQ(picture.pixel(10, h - 1), shade(screen, 0));
    // The 4 x 4 corners outside both bands keep the captured screen.
    EXPECT_EQ(picture.pixel(w - 1, 0), screen); // the corner patch, unshaded
    EXPECT_EQ(picture.pixel(0, h - 1), screen);
    EXPECT_EQ(picture.pixel(0, 0), f.paint.colors.GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(picture.pixel(w - 5, h - 5), f.paint.colors.GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(picture.pixel(1, 1), adjust_color_hls(f.paint.colors.GetSysColor(COLOR_BTNFACE), 75, 0));
    f.driver->close();
    EXPECT_EQ(f.look.menu_window_count(), 0u);
}

TEST(MenuWindowXP, NewScreensGetThreeOutlinesAndTheJoinWithoutAShadow)
{
    // The join needs items painted during the print: 256 of them are counted too.
    for (std::size_t count : {3u, 256u}) {
        menu_fixture f;
        auto menu = std::make_shared<MenuModel>();
        for (std::size_t i = 0; i < count; ++i)
            menu->append({.id = 1000 + static_cast<int>(i), .text = "&Item"});
        // The File item opened on the bar first: the drop-down hangs from it.
        auto bar_picture = bitmap::blank(40, 20);
        f.driver->draw(*f.frame.GetMenu(), 0, bar_picture, {10, 0, 40, 20}, ODS_SELECTED);
        const rect opened = f.look.opened_item_rect();
        // The popup opens at the opened bar item's lower-left corner.
        f.driver->open(*menu, opened.left, opened.bottom);
        const rect bounds = f.queue.bounds(f.driver->current().window());
        // The popup overlaps the bar item by one row, so their borders can join.
        EXPECT_EQ(bounds.top, opened.bottom - 1);
        const auto counted = f.look.paint_counter();
        const auto picture = f.driver->paint();
        // The counter rises once for every item painted during the print.
        EXPECT_EQ(f.look.paint_counter() - counted, count);
        const int w = bounds.width();
        const int h = bounds.height();
        const color face = f.paint.colors.GetSysColor(COLOR_BTNFACE);
        const color dark = f.paint.colors.GetSysColor(COLOR_3DDKSHADOW);
        const color join = adjust_color_hls(face, 20, 0);
        EXPECT_EQ(picture.pixel(w - 1, h - 1), dark) << count; // no shadow band
        EXPECT_EQ(picture.pixel(w - 2, h - 2), adjust_color_hls(face, 75, 0));
        EXPECT_EQ(picture.pixel(w - 3, h - 3), adjust_color_hls(face, 75, 0));
        EXPECT_EQ(picture.pixel(0, 5), dark);
        // The join opens the top border under the opened item: from its left - 3 to right - 5.
        EXPECT_EQ(picture.pixel(0, 0), join) << count;
        // The join runs to 6 pixels left of the opened item's right edge, in popup coordinates;
        // the dark border resumes 1 pixel further on.
        EXPECT_EQ(picture.pixel(opened.right - bounds.left - 6, 0), join) << count;
        EXPECT_EQ(picture.pixel(opened.right - bounds.left - 5, 0), dark);
    }
}

TEST(MenuWindowXP, TheSameRectangleIsPaintedOnce)
{
    menu_fixture f(false);
    f.driver->open(f.file_menu(), 100, 50);
    const window_id window = f.driver->current().window();
    auto* record = f.look.menu_window(window);
    ASSERT_NE(record, nullptr);
    // The first paint recorded the whole window width.
    EXPECT_EQ(record->last_painted().right, f.queue.bounds(window).width());
    auto& canvas = f.queue.canvas(window);
    const auto before = canvas.pixel(0, 0);
    {
        bitmap::pixel_access pixels(canvas);
        pixels.set(0, 0, red);
    }
    // A second paint of the same rectangle is skipped, so the pixel set by hand survives.
    f.queue.send(window, WM_NCPAINT, 1, reinterpret_cast<std::intptr_t>(&f.paint.resources));
    EXPECT_EQ(canvas.pixel(0, 0), red); // not painted again
    // Moving to new bounds changes the rectangle, so the next paint redraws the frame.
    f.queue.move_window(window, {100, 49, 150, 90});
    f.queue.send(window, WM_NCPAINT, 1, reinterpret_cast<std::intptr_t>(&f.paint.resources));
    EXPECT_EQ(f.queue.canvas(window).pixel(0, 0), before);
}

TEST(MenuWindowXP, ShadowsOfTinyWindowsStayInBounds)
{
    test_resources resources;
    // Sizes below and around the 4-pixel band width: drawing must stay inside the picture.
    for (int size : {1, 3, 7, 8}) {
        auto picture = bitmap::blank(size, size);
        Canvas canvas(picture, resources.resources);
        canvas.fill({0, 0, size, size}, blue);
        draw_drop_shadow(canvas, canvas, size, size);
        draw_drop_shadow(canvas, canvas, 3, 3); // a window larger than the picture
    }
    // A large window: nothing outside the two bands changes.
    const int w = 60;
    const int h = 40;
    paint_fixture f(w, h);
    f.canvas.fill({0, 0, w, h}, blue);
    draw_drop_shadow(f.canvas, f.canvas, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only the bottom 4 rows from x = 4 and the right 4 columns from y = 4 are shaded.
            const bool band = (y >= h - 4 && x >= 4) || (x >= w - 4 && y >= 4);
            if (!band)
                ASSERT_EQ(f.at(x, y), blue) << x << "," << y;
        }
    }
}

TEST(MenuWindowXP, APrintBeforeAnyCaptureShadesWhatTheTargetHolds)
{
    menu_fixture f(false);
    // No screen colour is set on the host, so opening captures no background.
    f.driver->open(f.file_menu(), 100, 50); // no screen colour: nothing captured
    auto* record = f.look.menu_window(f.driver->current().window());
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->background().has_value());
    paint_fixture target(60, 40);
    // With nothing captured, OnPrint shades whatever the target already holds.
    record->OnPrint(target.canvas, 60, 40, false);
    // The right band starts at x = 60 - 4 = 56. Rows 4 and 7 carry shades 0 and 3 of the target's
    // white.
    EXPECT_EQ(target.at(56, 4), shade({255, 255, 255}, 0));
    EXPECT_EQ(target.at(56, 7), shade({255, 255, 255}, 3));
}

}
}
