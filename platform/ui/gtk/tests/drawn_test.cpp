// Menus and toolbars their owners paint, on the screen: the frame measures and paints the
// menu bar's and pop-ups' items, the toolbar paints its buttons, in the states the pointer,
// the buttons and the commands give them; clicks and keys run the commands.

#include "platform/ui/frame_wnd.h"
#include "platform/ui/gtk/drawn_menus.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/gtk/tests/screen_test_support.h"
#include "platform/ui/gtk/gtk_util.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cctype>
#include <utility>

namespace platform::ui::gtk {
namespace {

using testing::screen_fixture;

constexpr int ID_SAVE = 57603;
constexpr int ID_PRINT = 57607;
constexpr int ID_BOLD = 32782;
constexpr int ID_ITALIC = 32783;

// The colours the test painters give each state, so a probe tells the state apart.
constexpr gfx::color plain {255, 255, 255};
constexpr gfx::color hot {0, 160, 0};
constexpr gfx::color selected {0, 0, 200};
constexpr gfx::color greyed {128, 128, 128};
constexpr gfx::color pressed {200, 0, 0};
constexpr gfx::color checked {0, 200, 200};

const MenuResources& test_menus()
{
    static const auto menus = MenuResources::parse("menu 128\n"
                                                   "  popup \"&File\"\n"
                                                   "    item 57603 \"&Save\"\n"
                                                   "    item 57607 \"&Print\"\n"
                                                   "    separator\n"
                                                   "    popup \"&Style\"\n"
                                                   "      item 32782 \"&Bold\"\n"
                                                   "    end\n"
                                                   "  end\n"
                                                   "  popup \"&Edit\"\n"
                                                   "    item 32783 \"&Italic\"\n"
                                                   "  end\n"
                                                   "end\n",
        "menus.txt");
    return menus;
}

void fill(gfx::bitmap& picture, const rect& area, gfx::color value)
{
    gfx::bitmap::pixel_access pixels(picture);
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, picture.height()); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, picture.width()); ++x)
            pixels.set(x, y, value);
    }
}

// A toolbar painting each button in its state's colour, a 1-pixel gap around it.
class painting_toolbar final : public ToolBar {
public:
    bool paints_itself() const override { return true; }
    void paint(gfx::bitmap& picture, const paint_resources&, const rect& clip, std::optional<std::pair<int, int>> pointer,
        bool left_button_down) override
    {
        fill(picture, clip, {230, 230, 230});
        for (int i = 0; i < button_count(); ++i) {
            const auto& shown = button(i);
            if (shown.style & TBSTYLE_SEP)
                continue;
            const rect place = item_rect(i);
            const bool over = pointer && pointer->first >= place.left && pointer->first < place.right
                && pointer->second >= place.top && pointer->second < place.bottom;
            const bool enabled = (shown.state & TBSTATE_ENABLED) != 0;
            const gfx::color state = !enabled             ? greyed
                : over && left_button_down                ? pressed
                : over                                    ? hot
                : (shown.state & TBSTATE_CHECKED) != 0    ? checked
                                                          : plain;
            fill(picture, {place.left + 1, place.top + 1, place.right - 1, place.bottom - 1}, state);
        }
    }
};

// A frame whose menus are owner-drawn: bar items 50 × 20, pop-up items 80 × 18 (a
// separator 6 high), each painted in its state's colour.
class drawing_frame final : public FrameWnd {
public:
    drawing_frame(MessageQueue& queue, const strings::string_table& strings) : FrameWnd(queue, strings, test_menus())
    {
        toolbar.id = 128;
        toolbar.button_width = 24;
        toolbar.button_height = 22;
        toolbar.commands = {ID_SAVE, 0, ID_BOLD};
        commands().on_command(ID_SAVE, [this](int) { ++saves; });
        commands().on_update(ID_SAVE, [this](CmdUI& ui) { ui.Enable(can_save); });
        commands().on_update(ID_PRINT, [](CmdUI& ui) { ui.Enable(false); });
        commands().on_command(ID_BOLD, [this](int) { bold = !bold; });
        commands().on_update(ID_BOLD, [this](CmdUI& ui) { ui.SetCheck(bold); });
        commands().on_command(ID_ITALIC, [this](int) { ++italics; });
    }

    painting_toolbar tools;
    StatusBar status;
    ToolbarResource toolbar;
    int saves = 0;
    int italics = 0;
    int opened = 0;
    bool can_save = true;
    bool bold = false;
    std::vector<int> prompts; // the commands the status bar was asked to name, 0 for the idle text
    int last_prompt() const { return prompts.empty() ? -1 : prompts.back(); }

    // Every item of the menu and its sub-menus owner-drawn, as a frame of the drawn look does.
    static void draw_by_owner(MenuModel& menu)
    {
        for (std::size_t i = 0; i < menu.count(); ++i) {
            menu.at(i).owner_drawn = true;
            if (menu.at(i).submenu)
                draw_by_owner(*menu.at(i).submenu);
        }
    }

protected:
    int OnCreate() override
    {
        CreateBar(tools, AFX_IDW_TOOLBAR, TBSTYLE_FLAT, CBRS_ALIGN_TOP, true);
        tools.LoadToolBar(&toolbar);
        CreateBar(status, AFX_IDW_STATUS_BAR, 0, CBRS_ALIGN_BOTTOM, true);
        status.SetIndicators({ID_SEPARATOR}, {"Ready"});
        set_status_bar(&status);
        return 0;
    }

    std::intptr_t WindowProc(const message& received) override
    {
        switch (received.id) {
        case WM_INITMENUPOPUP:
            ++opened;
            return 0;
        case WM_SETMESSAGESTRING:
            prompts.push_back(static_cast<int>(received.wparam));
            return FrameWnd::WindowProc(received);
        case WM_MEASUREITEM: {
            auto& request = *reinterpret_cast<MEASUREITEMSTRUCT*>(received.lparam);
            const bool bar = request.menu == GetMenu();
            const bool separator = request.menu->items()[request.position].separator();
            request.itemWidth = bar ? 50 : 80;
            request.itemHeight = bar ? 20 : separator ? 6 : 18;
            return 1;
        }
        case WM_MENUCHAR: {
            // The item whose text has "&" before the character, case ignored.
            const auto& menu = *reinterpret_cast<const MenuModel*>(received.lparam);
            const char typed = static_cast<char>(std::tolower(static_cast<unsigned char>(received.wparam & 0xFF)));
            for (std::size_t i = 0; i < menu.count(); ++i) {
                const auto& text = menu.items()[i].text;
                const auto mark = text.find('&');
                if (mark != std::string::npos && mark + 1 < text.size()
                    && std::tolower(static_cast<unsigned char>(text[mark + 1])) == typed)
                    return static_cast<std::intptr_t>(i) | (MNC_EXECUTE << 16);
            }
            return 0;
        }
        case WM_DRAWITEM: {
            const auto& request = *reinterpret_cast<const DRAWITEMSTRUCT*>(received.lparam);
            const gfx::color state = (request.itemState & ODS_GRAYED) ? greyed
                : (request.itemState & ODS_SELECTED)                  ? selected
                : (request.itemState & ODS_HOTLIGHT)                  ? hot
                                                                      : plain;
            fill(*request.picture, request.rcItem, state);
            return 1;
        }
        default:
            return FrameWnd::WindowProc(received);
        }
    }
};

// The frame shown with its menus drawn by their owner.
struct shown_frame : testing::shown_frame<drawing_frame> {
    explicit shown_frame(screen_fixture& f)
        : testing::shown_frame<drawing_frame>(f, [](drawing_frame& made) { drawing_frame::draw_by_owner(*made.GetMenu()); })
    {
    }
    drawn_menu_bar& menus() const { return shown->drawn_menu(); }
    GtkWidget* popup(std::size_t depth) const
    {
        const auto windows = menus().popup_windows();
        return depth < windows.size() ? windows[depth] : nullptr;
    }
    // What the widget shows now, drawn afresh.
    std::optional<gfx::color> probe(GtkWidget* widget, int x, int y)
    {
        settle();
        if (GtkWidget* top = gtk_widget_get_toplevel(widget); top != shown->window())
            fixture.settle(top);
        const auto picture = widget_picture(widget);
        return picture ? picture->pixel(x, y) : std::nullopt;
    }
};

TEST(DrawnMenus, TheFramePaintsTheBarAndItsPopUpsInTheStatesThePointerGives)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* bar = made.named("drawn-menu-bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(gtk_widget_is_visible(bar));
    EXPECT_EQ(gtk_widget_get_allocated_height(bar), 20);
    EXPECT_EQ(made.probe(bar, 25, 10), plain);

    // Resting on "File" makes it hot; "Edit" stays as it was.
    testing::pointer_event(bar, GDK_MOTION_NOTIFY, 25, 10);
    EXPECT_EQ(made.probe(bar, 25, 10), hot);
    EXPECT_EQ(made.probe(bar, 75, 10), plain);

    // A press opens its pop-up below it, the item selected; the frame updated the menu first.
    testing::pointer_event(bar, GDK_BUTTON_PRESS, 25, 10, 1);
    testing::pointer_event(bar, GDK_BUTTON_RELEASE, 25, 10, 1, GDK_BUTTON1_MASK);
    GtkWidget* popup = made.popup(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(made.frame.opened, 1);
    EXPECT_EQ(made.probe(bar, 25, 10), selected);
    GtkWidget* items = gtk_bin_get_child(GTK_BIN(popup));
    // Inside the 3-pixel border: Save at 0, Print (disabled) at 18, the separator, Style at 42.
    const int border = PopupMenu::border;
    EXPECT_EQ(made.probe(items, border + 40, border + 9), plain);
    EXPECT_EQ(made.probe(items, border + 40, border + 27), greyed);
    // "Style" opens a sub-menu: the platform's arrow shows at its right end, over what the
    // frame painted; "Save" has none.
    const int arrow = gtk_widget_get_allocated_width(items) - border - PopupMenu::submenu_arrow_inset + 1;
    EXPECT_EQ(made.probe(items, arrow, border + 51), fixture.screen().paint().colors.GetSysColor(COLOR_MENUTEXT));
    EXPECT_EQ(made.probe(items, arrow, border + 9), plain);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(popup), &x, &y);
    int bar_x = 0;
    int bar_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(bar), &bar_x, &bar_y);
    EXPECT_EQ(x, bar_x);
    EXPECT_EQ(y, bar_y + 20);

    // Hovering an item selects it, and the status bar names its command; a disabled one is
    // painted greyed even then, and a release on it does nothing.
    made.frame.prompts.clear();
    testing::pointer_event(items, GDK_MOTION_NOTIFY, border + 40, border + 9);
    EXPECT_EQ(made.probe(items, border + 40, border + 9), selected);
    testing::pointer_event(items, GDK_MOTION_NOTIFY, border + 40, border + 27);
    EXPECT_EQ(made.probe(items, border + 40, border + 27), greyed);
    EXPECT_EQ(made.probe(items, border + 40, border + 9), plain);
    EXPECT_EQ(made.frame.prompts, (std::vector<int> {ID_SAVE, ID_PRINT}));
    // Over the separator no item is selected, and a release there keeps the menu open.
    testing::pointer_event(items, GDK_MOTION_NOTIFY, border + 40, border + 38);
    EXPECT_EQ(made.probe(items, border + 40, border + 38), plain);
    EXPECT_EQ(made.probe(items, border + 40, border + 27), greyed);
    testing::pointer_event(items, GDK_BUTTON_RELEASE, border + 40, border + 38, 1, GDK_BUTTON1_MASK);
    made.settle();
    EXPECT_EQ(made.popup(0), popup);
    testing::pointer_event(items, GDK_BUTTON_PRESS, border + 40, border + 27, 1);
    testing::pointer_event(items, GDK_BUTTON_RELEASE, border + 40, border + 27, 1, GDK_BUTTON1_MASK);
    made.settle();
    EXPECT_EQ(made.popup(0), popup);

    // Resting on "Style" opens its sub-menu beside it; releasing on "Bold" there runs it and
    // closes every menu.
    testing::pointer_event(items, GDK_MOTION_NOTIFY, border + 40, border + 50);
    GtkWidget* inner = made.popup(1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(made.frame.opened, 2);
    made.settle();
    EXPECT_EQ(made.frame.last_prompt(), 0) << "a sub-menu's item names no command";
    GtkWidget* inner_items = gtk_bin_get_child(GTK_BIN(inner));
    testing::pointer_event(inner_items, GDK_MOTION_NOTIFY, border + 40, border + 9);
    EXPECT_EQ(made.probe(inner_items, border + 40, border + 9), selected);
    EXPECT_EQ(made.frame.last_prompt(), ID_BOLD);
    testing::pointer_event(inner_items, GDK_BUTTON_RELEASE, border + 40, border + 9, 1, GDK_BUTTON1_MASK);
    EXPECT_EQ(made.popup(0), nullptr);
    made.settle();
    EXPECT_EQ(made.frame.last_prompt(), 0) << "the idle text comes back as the menus close";
    fixture.run_until([&] { return made.frame.bold; });
    EXPECT_TRUE(made.frame.bold);
    EXPECT_EQ(made.probe(bar, 25, 10), plain);

    // A click on "Save" runs it.
    testing::pointer_event(bar, GDK_BUTTON_PRESS, 25, 10, 1);
    ASSERT_NE(made.popup(0), nullptr);
    testing::pointer_event(gtk_bin_get_child(GTK_BIN(made.popup(0))), GDK_BUTTON_RELEASE, border + 40, border + 9, 1,
        GDK_BUTTON1_MASK);
    fixture.run_until([&] { return made.frame.saves == 1; });
    EXPECT_EQ(made.frame.saves, 1);
}

TEST(DrawnMenus, KeysMoveAndChooseAndAPressElsewhereCloses)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* bar = made.named("drawn-menu-bar");
    ASSERT_NE(bar, nullptr);

    // Down and Up step over separators only; Return on a disabled item does nothing.
    testing::pointer_event(bar, GDK_BUTTON_PRESS, 25, 10, 1);
    ASSERT_NE(made.popup(0), nullptr);
    testing::press_key(made.popup(0), GDK_KEY_Down);
    testing::press_key(made.popup(0), GDK_KEY_Down);
    testing::press_key(made.popup(0), GDK_KEY_Return);
    made.settle();
    ASSERT_NE(made.popup(0), nullptr);
    testing::press_key(made.popup(0), GDK_KEY_Up);
    testing::press_key(made.popup(0), GDK_KEY_Return);
    fixture.run_until([&] { return made.frame.saves == 1; });
    EXPECT_EQ(made.frame.saves, 1);
    EXPECT_EQ(made.popup(0), nullptr);

    // Alt with a mnemonic opens its menu, a letter there chooses; Escape closes, and so
    // does a press outside the menus, which runs nothing.
    testing::press_key(made.shown->window(), GDK_KEY_e, GDK_MOD1_MASK);
    ASSERT_NE(made.popup(0), nullptr);
    testing::press_key(made.popup(0), GDK_KEY_i);
    fixture.run_until([&] { return made.frame.italics == 1; });
    EXPECT_EQ(made.frame.italics, 1);
    EXPECT_EQ(made.popup(0), nullptr);
    testing::pointer_event(bar, GDK_BUTTON_PRESS, 75, 10, 1);
    ASSERT_NE(made.popup(0), nullptr);
    testing::pointer_event(gtk_bin_get_child(GTK_BIN(made.popup(0))), GDK_MOTION_NOTIFY, 40, 9);
    testing::press_key(made.popup(0), GDK_KEY_Escape);
    EXPECT_EQ(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 75, 10), plain) << "the title stays marked without its menu";
    testing::pointer_event(bar, GDK_BUTTON_PRESS, 75, 10, 1);
    ASSERT_NE(made.popup(0), nullptr);
    testing::pointer_event(made.popup(0), GDK_BUTTON_PRESS, 400, 300, 1);
    EXPECT_EQ(made.popup(0), nullptr);
    made.settle();
    EXPECT_EQ(made.frame.italics, 1);
    EXPECT_EQ(made.probe(bar, 75, 10), plain);
}

TEST(DrawnMenus, F10AndALoneAltGiveTheKeysToTheBar)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* bar = made.named("drawn-menu-bar");
    ASSERT_NE(bar, nullptr);
    GtkWidget* window = made.shown->window();

    // F10 marks the first item; Right moves along the bar, Down opens the marked menu.
    testing::press_key(window, GDK_KEY_F10);
    EXPECT_EQ(made.probe(bar, 25, 10), hot);
    testing::press_key(window, GDK_KEY_Right);
    EXPECT_EQ(made.probe(bar, 25, 10), plain);
    EXPECT_EQ(made.probe(bar, 75, 10), hot);
    testing::press_key(window, GDK_KEY_Down);
    ASSERT_NE(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 75, 10), selected);
    // The menu the keys opened starts with its first item selected.
    const int border = PopupMenu::border;
    EXPECT_EQ(made.probe(gtk_bin_get_child(GTK_BIN(made.popup(0))), border + 40, border + 9), selected);
    testing::press_key(made.popup(0), GDK_KEY_Return);
    fixture.run_until([&] { return made.frame.italics == 1; }, std::chrono::seconds(3));
    EXPECT_EQ(made.frame.italics, 1);
    EXPECT_EQ(made.popup(0), nullptr);

    // F10 again lets the keys go, and so does Escape.
    testing::press_key(window, GDK_KEY_F10);
    EXPECT_TRUE(made.menus().keyboard_entered());
    testing::press_key(window, GDK_KEY_F10);
    EXPECT_FALSE(made.menus().keyboard_entered());
    EXPECT_EQ(made.probe(bar, 25, 10), plain);

    // Alt pressed and released alone does the same; Left goes round to the last item, and a
    // letter opens the menu of its mnemonic.
    testing::press_key(window, GDK_KEY_Alt_L);
    EXPECT_TRUE(made.menus().keyboard_entered());
    EXPECT_EQ(made.probe(bar, 25, 10), hot);
    testing::press_key(window, GDK_KEY_Left);
    EXPECT_EQ(made.probe(bar, 75, 10), hot);
    testing::press_key(window, GDK_KEY_Escape);
    EXPECT_FALSE(made.menus().keyboard_entered());
    EXPECT_EQ(made.probe(bar, 75, 10), plain);
    testing::press_key(window, GDK_KEY_Alt_R);
    testing::press_key(window, GDK_KEY_f);
    ASSERT_NE(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 25, 10), selected);
    EXPECT_EQ(made.probe(gtk_bin_get_child(GTK_BIN(made.popup(0))), border + 40, border + 9), selected);
    testing::press_key(made.popup(0), GDK_KEY_Escape);
    EXPECT_EQ(made.popup(0), nullptr);
    EXPECT_FALSE(made.menus().keyboard_entered());

    // A press in the view lets the keys go, even where the view keeps the press to itself.
    window_options options;
    options.owner = made.frame.window();
    options.visible = true;
    options.bounds = made.frame.view_place();
    options.handler = [](const message&) -> std::intptr_t { return 0; };
    const window_id view = fixture.queue().create_window(std::move(options));
    made.settle();
    GtkWidget* page = made.named("canvas-" + std::to_string(view));
    ASSERT_NE(page, nullptr);
    testing::press_key(window, GDK_KEY_F10);
    EXPECT_TRUE(made.menus().keyboard_entered());
    testing::click(page);
    EXPECT_FALSE(made.menus().keyboard_entered());
    EXPECT_EQ(made.probe(bar, 25, 10), plain);

    // A second lone Alt lets the keys go; the letters then reach the frame, not the bar.
    testing::press_key(window, GDK_KEY_Alt_L);
    testing::press_key(window, GDK_KEY_Alt_L);
    EXPECT_FALSE(made.menus().keyboard_entered());
    testing::press_key(window, GDK_KEY_f);
    made.settle();
    EXPECT_EQ(made.popup(0), nullptr);
}

TEST(DrawnMenus, LeftAndRightInAnOpenMenuMoveToTheNeighbouringMenuOrItsSubMenu)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* bar = made.named("drawn-menu-bar");
    ASSERT_NE(bar, nullptr);
    GtkWidget* window = made.shown->window();
    const int border = PopupMenu::border;
    auto item_state = [&](std::size_t depth, int top) {
        GtkWidget* popup = made.popup(depth);
        return popup ? made.probe(gtk_bin_get_child(GTK_BIN(popup)), border + 40, border + top) : std::nullopt;
    };

    // Right in File opens Edit in its place, its first item marked: Return runs it.
    testing::press_key(window, GDK_KEY_f, GDK_MOD1_MASK);
    ASSERT_NE(made.popup(0), nullptr);
    testing::press_key(made.popup(0), GDK_KEY_Right);
    ASSERT_NE(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 25, 10), plain);
    EXPECT_EQ(made.probe(bar, 75, 10), selected);
    EXPECT_EQ(item_state(0, 9), selected);
    testing::press_key(made.popup(0), GDK_KEY_Return);
    fixture.run_until([&] { return made.frame.italics == 1; }, std::chrono::seconds(3));
    EXPECT_EQ(made.frame.italics, 1);

    // Left in Edit opens File; at "Style" Right opens its sub-menu with "Bold" marked and Left
    // closes it again, File staying open.
    testing::press_key(window, GDK_KEY_e, GDK_MOD1_MASK);
    ASSERT_NE(made.popup(0), nullptr);
    testing::press_key(made.popup(0), GDK_KEY_Left);
    EXPECT_EQ(made.probe(bar, 25, 10), selected);
    EXPECT_EQ(item_state(0, 9), selected);
    testing::press_key(made.popup(0), GDK_KEY_Up);
    testing::press_key(made.popup(0), GDK_KEY_Right);
    ASSERT_NE(made.popup(1), nullptr);
    EXPECT_EQ(item_state(1, 9), selected);
    testing::press_key(made.popup(1), GDK_KEY_Left);
    EXPECT_EQ(made.popup(1), nullptr);
    ASSERT_NE(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 25, 10), selected);

    // Right on an item without a sub-menu, however deep, opens the next bar menu; from the
    // last it goes round to the first.
    testing::press_key(made.popup(0), GDK_KEY_Right);
    ASSERT_NE(made.popup(1), nullptr);
    testing::press_key(made.popup(1), GDK_KEY_Right);
    EXPECT_EQ(made.popup(1), nullptr);
    ASSERT_NE(made.popup(0), nullptr);
    EXPECT_EQ(made.probe(bar, 75, 10), selected);
    testing::press_key(made.popup(0), GDK_KEY_Right);
    EXPECT_EQ(made.probe(bar, 25, 10), selected);
    testing::press_key(made.popup(0), GDK_KEY_Escape);
    EXPECT_EQ(made.popup(0), nullptr);
    EXPECT_EQ(made.frame.italics, 1);
    EXPECT_FALSE(made.frame.bold);
}

TEST(DrawnMenus, AContextMenuOfTheFrameIsPaintedByItAndAnswersTheChosenCommand)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    MenuModel menu;
    menu.append({ID_SAVE, "&Save"});
    menu.append({ID_PRINT, "&Print", false});
    drawing_frame::draw_by_owner(menu);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(made.shown->window()), &x, &y);
    const int border = PopupMenu::border;

    // The disabled item answers nothing and the menu stays; the other is answered, not run.
    fixture.when_shown("drawn-menu", [&](GtkWidget* window) {
        GtkWidget* items = gtk_bin_get_child(GTK_BIN(window));
        EXPECT_EQ(made.probe(items, border + 40, border + 27), greyed);
        testing::pointer_event(items, GDK_BUTTON_RELEASE, border + 40, border + 27, 1, GDK_BUTTON1_MASK);
        EXPECT_EQ(made.popup(0), window);
        testing::pointer_event(items, GDK_MOTION_NOTIFY, border + 40, border + 9);
        EXPECT_EQ(made.probe(items, border + 40, border + 9), selected);
        testing::pointer_event(items, GDK_BUTTON_RELEASE, border + 40, border + 9, 1, GDK_BUTTON1_MASK);
    });
    EXPECT_EQ(fixture.host().track_popup_menu(menu, x + 100, y + 100), ID_SAVE);
    EXPECT_EQ(made.frame.opened, 1);
    made.settle();
    EXPECT_EQ(made.frame.saves, 0);

    fixture.when_shown("drawn-menu", [](GtkWidget* window) { testing::press_key(window, GDK_KEY_Escape); });
    EXPECT_EQ(fixture.host().track_popup_menu(menu, x + 100, y + 100), 0);
    EXPECT_EQ(made.popup(0), nullptr);

    // Opened at the screen's corner, it stands left of and above the point, on the screen.
    GdkRectangle screen {};
    gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
    const int corner_x = screen.x + screen.width - 2;
    const int corner_y = screen.y + screen.height - 2;
    fixture.when_shown("drawn-menu", [&](GtkWidget* window) {
        int left = 0;
        int top = 0;
        gtk_window_get_position(GTK_WINDOW(window), &left, &top);
        const auto shown = made.frame.queue().bounds(made.menus().popup_menu(0).window());
        EXPECT_EQ(shown.right, corner_x);
        EXPECT_EQ(shown.bottom, corner_y);
        EXPECT_EQ(left, shown.left);
        EXPECT_EQ(top, shown.top);
        testing::press_key(window, GDK_KEY_Escape);
    });
    EXPECT_EQ(fixture.host().track_popup_menu(menu, corner_x, corner_y), 0);
}

TEST(DrawnMenus, TheFrameTakesNoKeysOrClicksWhileAChooserStandsOverIt)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* bar = made.named("drawn-menu-bar");
    ASSERT_NE(bar, nullptr);
    GtkWidget* window = made.shown->window();
    OpenFileRequest request;
    request.save = true;
    bool reached_the_frame = true;
    fixture.when_shown("save-file", [&](GtkWidget* chooser) {
        testing::press_key(window, GDK_KEY_e, GDK_MOD1_MASK);
        testing::pointer_event(bar, GDK_BUTTON_PRESS, 25, 10, 1);
        testing::pointer_event(bar, GDK_BUTTON_RELEASE, 25, 10, 1, GDK_BUTTON1_MASK);
        made.settle();
        reached_the_frame = made.popup(0) != nullptr || made.frame.opened != 0;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    EXPECT_FALSE(fixture.host().open_file(request));
    EXPECT_FALSE(reached_the_frame);

    // Once it went, the frame answers again.
    testing::press_key(window, GDK_KEY_e, GDK_MOD1_MASK);
    EXPECT_NE(made.popup(0), nullptr);
}

TEST(DrawnMenus, WhatIsAskedStandsOverTheFrameInFront)
{
    screen_fixture fixture;
    shown_frame main(fixture);
    shown_frame editor(fixture);
    ASSERT_EQ(fixture.queue().main_window(), main.frame.window());
    GtkWidget* asked_over = nullptr;
    fixture.when_shown("message-box", [&](GtkWidget* box) {
        asked_over = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(box)));
        gtk_dialog_response(GTK_DIALOG(box), IDOK);
    });
    fixture.host().message_box("Saved.", MB_OK);
    EXPECT_EQ(asked_over, editor.shown->window());
}

TEST(DrawnMenus, ADialogACommandRunsWhileTheFrameIsUpdatedFollowsItsModel)
{
    // A command may run while the frame's idle update waits on the queue (its paste state
    // reads the clipboard): the dialog it shows still takes what the program changes.
    screen_fixture fixture;
    shown_frame made(fixture);
    testing::recording_dialog dialog(1, fixture.host());
    dialog.on_command = [](testing::recording_dialog& d, int control, int code) {
        if (control != 21 || code != BN_CLICKED)
            return false;
        d.EnableItem(10, false);
        return true;
    };
    bool shown_disabled = false;
    fixture.when_shown("dialog-1", [&](GtkWidget* window) {
        testing::click(testing::find_control(window, 21));
        fixture.run_until([&] { return !dialog.item(10).enabled; });
        fixture.settle(window);
        shown_disabled = !gtk_widget_get_sensitive(testing::find_control(window, 10));
        testing::press_key(window, GDK_KEY_Escape);
    });
    bool ran = false;
    made.frame.commands().on_update(ID_SAVE, [&](CmdUI& ui) {
        if (!std::exchange(ran, true)) {
            dialog.DoModal();
            fixture.screen().wake(); // the wait that runs this update looks at the test's end again
        }
        ui.Enable(true);
    });
    fixture.run_until([&] { return ran && dialog.ended(); });
    EXPECT_TRUE(dialog.ended());
    EXPECT_TRUE(shown_disabled);
}

TEST(DrawnMenus, ADoubleClickInAViewComesAsTheSystemTellsIt)
{
    // Down, up, double click, up: the second press is the double click alone, so a view
    // that adds a point at each press (a polygon being drawn) adds none for it.
    screen_fixture fixture;
    shown_frame made(fixture);
    std::vector<std::uint32_t> told;
    window_options options;
    options.owner = made.frame.window();
    options.visible = true;
    options.bounds = made.frame.view_place();
    options.handler = [&told](const message& received) -> std::intptr_t {
        if (received.id >= 0x0201 && received.id <= 0x0203)
            told.push_back(received.id);
        return 0;
    };
    const window_id view = fixture.queue().create_window(std::move(options));
    made.settle();
    GtkWidget* page = made.named("canvas-" + std::to_string(view));
    ASSERT_NE(page, nullptr);
    testing::double_click(page, 20, 20);
    fixture.run_until([&] { return told.size() >= 4; }, std::chrono::seconds(3));
    EXPECT_EQ(told, (std::vector<std::uint32_t> {0x0201, 0x0202, 0x0203, 0x0202}));
}

TEST(DrawnMenus, AMenuItsOwnerDoesNotPaintStaysTheToolkits)
{
    screen_fixture fixture;
    drawing_frame frame(fixture.queue(), fixture.strings());
    ASSERT_TRUE(frame.LoadFrame(128));
    frame.ActivateFrame();
    auto* shown = fixture.screen().frame(frame.window());
    fixture.settle(shown->window());
    EXPECT_FALSE(gtk_widget_is_visible(shown->drawn_menu().widget()));
}

TEST(DrawnToolbars, TheBarPaintsItsButtonsHotPressedCheckedAndDisabledAndClicksRunThem)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* area = made.named("drawn-toolbar-128");
    ASSERT_NE(area, nullptr);
    auto& tools = made.frame.tools;
    const rect save = tools.item_rect(0);
    const rect bold = tools.item_rect(2);
    const int middle = (save.top + save.bottom) / 2;
    const int save_x = (save.left + save.right) / 2;
    const int bold_x = (bold.left + bold.right) / 2;
    EXPECT_EQ(made.probe(area, save_x, middle), plain);

    testing::pointer_event(area, GDK_MOTION_NOTIFY, save_x, middle);
    EXPECT_EQ(made.probe(area, save_x, middle), hot);
    EXPECT_EQ(made.frame.last_prompt(), ID_SAVE) << "the status bar names the button under the pointer";
    // The message pane shows it.
    const std::string prompt = made.frame.GetMessageString(ID_SAVE);
    EXPECT_NE(prompt, "");
    GtkWidget* pane = made.named("pane-0");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(fixture.run_until([&] { return gtk_label_get_text(GTK_LABEL(pane)) == prompt; }))
        << gtk_label_get_text(GTK_LABEL(pane));
    testing::pointer_event(area, GDK_BUTTON_PRESS, save_x, middle, 1);
    EXPECT_EQ(made.probe(area, save_x, middle), pressed);
    testing::pointer_event(area, GDK_BUTTON_RELEASE, save_x, middle, 1, GDK_BUTTON1_MASK);
    fixture.run_until([&] { return made.frame.saves == 1; });
    EXPECT_EQ(made.frame.saves, 1);

    // A press on one button and a release on another runs neither.
    testing::pointer_event(area, GDK_BUTTON_PRESS, save_x, middle, 1);
    testing::pointer_event(area, GDK_BUTTON_RELEASE, bold_x, middle, 1, GDK_BUTTON1_MASK);
    made.settle();
    EXPECT_EQ(made.frame.saves, 1);
    EXPECT_FALSE(made.frame.bold);

    // A check button shows its command's check; a disabled button is greyed and does nothing.
    testing::click(area, 1, bold_x, middle);
    fixture.run_until([&] { return made.frame.bold; });
    testing::pointer_event(area, GDK_LEAVE_NOTIFY, -1, -1);
    made.settle();
    EXPECT_EQ(made.frame.last_prompt(), 0) << "the idle text comes back as the pointer leaves";
    made.frame.can_save = false;
    EXPECT_EQ(made.probe(area, bold_x, middle), checked);
    EXPECT_EQ(made.probe(area, save_x, middle), greyed);
    testing::click(area, 1, save_x, middle);
    made.settle();
    EXPECT_EQ(made.frame.saves, 1);

    const auto picture = widget_picture(area);
    ASSERT_TRUE(picture);
    const auto differs = testing::check_picture(*picture, std::string(SCREEN_TEST_DATA) + "/screens/drawn-toolbar.png");
    EXPECT_FALSE(differs) << *differs;
}

// The tool tip names the button's command (the Save button's string has one), while no
// modal window stands over the bar.
TEST(DrawnToolbars, AButtonShowsItsTipUnlessAModalWindowStandsOverTheBar)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* area = made.named("drawn-toolbar-128");
    ASSERT_NE(area, nullptr);
    const rect save = made.frame.tools.item_rect(0);
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    auto shows_tip = [&](int x, int y) {
        gboolean shown = FALSE;
        g_signal_emit_by_name(area, "query-tooltip", x, y, FALSE, tooltip, &shown);
        return shown != FALSE;
    };
    const int middle = (save.top + save.bottom) / 2;
    EXPECT_TRUE(shows_tip((save.left + save.right) / 2, middle));
    EXPECT_FALSE(shows_tip(save.left - 2, middle)) << "no tip beside the buttons";
    GtkWidget* modal = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_grab_add(modal);
    EXPECT_FALSE(shows_tip((save.left + save.right) / 2, middle));
    gtk_grab_remove(modal);
    gtk_widget_destroy(modal);
    g_object_unref(tooltip);
}

// A font-name box with typed text and a size list after it, as the format bar carries
// them: the name box keeps to its place, so it does not cover the size list.
TEST(DrawnToolbars, ABoxWithTypedTextKeepsToItsPlaceBesideTheNextControl)
{
    screen_fixture fixture;
    testing::shown_frame<drawing_frame> made(fixture, [](drawing_frame& frame) {
        ToolControl names;
        names.id = 901;
        names.width = 150;
        names.items = {"DejaVu Sans", "DejaVu Serif"};
        ToolControl sizes;
        sizes.id = 902;
        sizes.width = 50;
        sizes.drop_list = true;
        sizes.items = {"8", "10", "12", "14", "18", "24", "36"};
        const int at = frame.tools.insert_control(1, std::move(names));
        frame.tools.insert_control(at + 1, std::move(sizes));
    });
    GtkWidget* area = made.named("drawn-toolbar-128");
    GtkWidget* names = made.named("control-901");
    GtkWidget* sizes = made.named("control-902");
    ASSERT_TRUE(area && names && sizes);
    auto left_and_right = [area](GtkWidget* combo) {
        int x = 0;
        int y = 0;
        EXPECT_TRUE(gtk_widget_translate_coordinates(combo, area, 0, 0, &x, &y));
        return std::pair {x, x + gtk_widget_get_allocated_width(combo)};
    };
    const auto [names_left, names_right] = left_and_right(names);
    const auto [sizes_left, sizes_right] = left_and_right(sizes);
    const rect names_place = made.frame.tools.item_rect(made.frame.tools.CommandToIndex(901));
    EXPECT_GE(names_left, names_place.left);
    EXPECT_LE(names_right, sizes_left) << "the name box covers the size list";
    EXPECT_GT(sizes_right, sizes_left);
    // The size list keeps to its place too, though the theme pads its button: the button
    // after it shows whole.
    const int sizes_index = made.frame.tools.CommandToIndex(902);
    const rect next_place = made.frame.tools.item_rect(sizes_index + 1);
    EXPECT_LE(sizes_right, made.frame.tools.item_rect(sizes_index).right) << "the size list leaves its place";
    EXPECT_LE(sizes_right, next_place.left) << "the size list covers the button after it";

    // While the user types in the name box, a name the model chooses leaves the text alone,
    // and the bar knows which box has the keyboard.
    GtkEntry* typed = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(names)));
    gtk_widget_grab_focus(GTK_WIDGET(typed));
    gtk_entry_set_text(typed, "Dej");
    made.frame.tools.control(901)->selection = 1;
    made.settle();
    EXPECT_STREQ(gtk_entry_get_text(typed), "Dej");
    EXPECT_EQ(made.frame.tools.focus_control(), 901);
    // Once the keyboard is elsewhere, the box shows what the model chose, and nothing when
    // it chose nothing.
    gtk_widget_grab_focus(sizes);
    for (const auto& [chosen, shown] : {std::pair {1, "DejaVu Serif"}, std::pair {-1, ""}}) {
        made.frame.tools.control(901)->selection = chosen;
        made.settle();
        EXPECT_STREQ(gtk_entry_get_text(typed), shown) << chosen;
    }
    EXPECT_EQ(made.frame.tools.focus_control(), 0);
}

// A floating bar of two rows, a separator wrapping the first, as the font-colour palette
// is: its window shows both rows whole, and the button of the second row runs.
TEST(DrawnToolbars, AFloatingBarOfTwoRowsShowsThemWholeInItsWindow)
{
    screen_fixture fixture;
    testing::shown_frame<drawing_frame> made(fixture, [](drawing_frame& frame) {
        frame.tools.SetButtonState(1, frame.tools.button(1).state | TBSTATE_WRAP);
        frame.tools.float_at(40, 40);
    });
    EXPECT_EQ(made.named("drawn-toolbar-128"), nullptr) << "the bar stays in the frame";
    GtkWidget* area = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at && !area; at = at->next)
        area = testing::find_named(GTK_WIDGET(at->data), "drawn-toolbar-128");
    g_list_free(windows);
    ASSERT_NE(area, nullptr);
    GtkWidget* window = gtk_widget_get_toplevel(area);
    fixture.settle(window);
    auto& tools = made.frame.tools;
    const rect save = tools.item_rect(0);
    const rect bold = tools.item_rect(2);
    EXPECT_GE(bold.top, save.bottom);
    EXPECT_GE(gtk_widget_get_allocated_height(area), tools.total_height());
    EXPECT_GE(gtk_widget_get_allocated_height(window), bold.bottom);
    testing::click(area, 1, (bold.left + bold.right) / 2, (bold.top + bold.bottom) / 2);
    fixture.run_until([&] { return made.frame.bold; });
    EXPECT_TRUE(made.frame.bold);
}

}
}
