// A frame on the screen: its menu and accelerators post commands, its bars follow the
// model, and the places the model lays out are the toolkit's.

#include "platform/ui/frame_wnd.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/tests/screen_test_support.h"
#include "platform/ui/gtk/view_slot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace platform::ui::gtk {
namespace {

using testing::drawn_widget;
using testing::screen_fixture;

constexpr int ID_SAVE = 57603;
constexpr int ID_BOLD = 32782;

const MenuResources& test_menus()
{
    static const auto menus = MenuResources::parse("menu 128\n"
                                                   "  popup \"&File\"\n"
                                                   "    item 57603 \"&Save\\tCtrl+S\"\n"
                                                   "    item 32782 \"&Bold\"\n"
                                                   "  end\n"
                                                   "end\n",
        "menus.txt");
    return menus;
}

class test_frame final : public FrameWnd {
public:
    test_frame(MessageQueue& queue, const strings::string_table& strings) : FrameWnd(queue, strings, test_menus())
    {
        toolbar.id = 128;
        toolbar.button_width = 23;
        toolbar.button_height = 22;
        toolbar.commands = {ID_SAVE, 0, ID_BOLD};
        commands().on_command(ID_SAVE, [this](int) { ++saves; });
        commands().on_update(ID_SAVE, [this](CmdUI& ui) { ui.Enable(can_save); });
        commands().on_command(ID_BOLD, [this](int) { bold = !bold; });
        commands().on_update(ID_BOLD, [this](CmdUI& ui) { ui.SetCheck(bold); });
    }

    StatusBar status;
    ToolBar tools;
    ReBar rebar;
    ToolbarResource toolbar;
    int saves = 0;
    bool can_save = true;
    bool bold = false;

protected:
    int OnCreate() override
    {
        CreateBar(status, AFX_IDW_STATUS_BAR, 0, CBRS_ALIGN_BOTTOM, true);
        status.SetIndicators({ID_SEPARATOR, 3094, 0xE701}, {"Ready", "Default", "CAP"});
        set_status_bar(&status);
        CreateBar(tools, AFX_IDW_TOOLBAR, TBSTYLE_FLAT, CBRS_ALIGN_TOP, true);
        tools.LoadToolBar(&toolbar);
        tools.SetButtonStyle(2, TBSTYLE_CHECK);
        CreateBar(rebar, AFX_IDW_REBAR, 0, CBRS_ALIGN_TOP, true);
        rebar.AddBar(tools, false);
        return 0;
    }
};

using shown_frame = testing::shown_frame<test_frame>;

rect allocation_in(GtkWidget* widget, GtkWidget* ancestor)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, ancestor, 0, 0, &x, &y);
    return {x, y, x + allocation.width, y + allocation.height};
}

GtkWidget* find_toolbar(GtkWidget* widget)
{
    if (GTK_IS_TOOLBAR(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = find_toolbar(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

GtkWidget* menu_item(GtkWidget* window, const std::string& label)
{
    GtkWidget* found = nullptr;
    std::function<void(GtkWidget*)> look = [&](GtkWidget* widget) {
        if (found)
            return;
        if (GTK_IS_MENU_ITEM(widget) && gtk_menu_item_get_label(GTK_MENU_ITEM(widget))
            && label == gtk_menu_item_get_label(GTK_MENU_ITEM(widget))) {
            found = widget;
            return;
        }
        if (GTK_IS_MENU_ITEM(widget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            look(gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)));
        if (GTK_IS_CONTAINER(widget)) {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* child = children; child; child = child->next)
                look(GTK_WIDGET(child->data));
            g_list_free(children);
        }
    };
    look(window);
    return found;
}

TEST(Frames, MenuItemsAndAcceleratorsPostCommandsTheFrameRoutes)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* save = menu_item(made.shown->window(), "_Save");
    ASSERT_NE(save, nullptr);
    gtk_menu_item_activate(GTK_MENU_ITEM(save));
    fixture.run_until([&] { return made.frame.saves == 1; });
    EXPECT_EQ(made.frame.saves, 1);

    testing::press_key(made.shown->window(), GDK_KEY_s, GDK_CONTROL_MASK);
    fixture.run_until([&] { return made.frame.saves == 2; });
    EXPECT_EQ(made.frame.saves, 2);

    // An accelerator of a command that is disabled now does nothing.
    made.frame.can_save = false;
    testing::press_key(made.shown->window(), GDK_KEY_s, GDK_CONTROL_MASK);
    made.settle();
    EXPECT_EQ(made.frame.saves, 2);
}

// A text box in the frame's view slot, with the focus, as a document's view is.
GtkWidget* focused_box_in_view(shown_frame& made)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(made.shown->view_slot()), entry);
    gtk_widget_show(entry);
    gtk_widget_grab_focus(entry);
    return entry;
}

// A new message's document takes the view's keys before the old one ends; the old one's end
// leaves them with the new, and the new one's end gives them back to what is left.
TEST(Frames, KeysInTheViewGoToTheNewestDocumentThatTakesThem)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    GtkWidget* entry = focused_box_in_view(made);
    std::string heard;
    const auto taker = [&heard](char who) {
        return [&heard, who](GdkEventKey*) {
            heard += who;
            return true;
        };
    };
    const char old_document = 0;
    const char new_document = 0;
    const auto press = [&] { testing::press_key(made.shown->window(), GDK_KEY_x); };
    ASSERT_TRUE(set_view_key_handler(made.frame.window(), &old_document, taker('o')));
    press();
    set_view_key_handler(made.frame.window(), &new_document, taker('n'));
    press();
    set_view_key_handler(made.frame.window(), &old_document, nullptr);
    press();
    EXPECT_EQ(heard, "onn");
    set_view_key_handler(made.frame.window(), &new_document, nullptr);
    press();
    EXPECT_EQ(heard, "onn");
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(entry))), "x") << "the slot's widget gets a key no document takes";
}

// A key the document takes may change what the buttons show without posting anything (a
// paste: its clipboard read ran the queue dry before the paste went in): the buttons
// follow all the same.
TEST(Frames, ButtonsFollowWhatAKeyTheViewTookChanged)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    focused_box_in_view(made);
    testing::focus_window(made.shown->window());
    made.settle();
    const char document = 0;
    // As a paste does: its clipboard read runs the queue dry (the buttons are brought up
    // to date) before the paste goes in.
    ASSERT_TRUE(set_view_key_handler(made.frame.window(), &document, [&made, &fixture](GdkEventKey*) {
        bool read = false;
        fixture.screen().post_action([&read] { read = true; });
        fixture.queue().run_until([&read] { return read; });
        made.frame.bold = true;
        return true;
    }));
    GtkWidget* toolbar = find_toolbar(made.shown->window());
    ASSERT_NE(toolbar, nullptr);
    GtkToolItem* bold = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), 2);
    ASSERT_TRUE(GTK_IS_TOGGLE_TOOL_BUTTON(bold));
    ASSERT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(bold)));
    // The key arrives while the queue waits, as the user's does; a second later the
    // button is looked at from the toolkit's side, then the queue is woken to end the test.
    // A key the frame has no code of its own for: its release posts nothing, as a real
    // key's release that came while the paste still waited.
    GtkWidget* window = made.shown->window();
    g_timeout_add(50, [](gpointer target) -> gboolean {
        testing::press_key(static_cast<GtkWidget*>(target), GDK_KEY_Launch1);
        return G_SOURCE_REMOVE;
    }, window);
    struct look {
        GtkToolItem* bold;
        screen_fixture* fixture;
        bool looked = false;
        bool active = false;
    } at_last {bold, &fixture};
    const guint last_look = g_timeout_add(1000, [](gpointer data) -> gboolean {
        auto* l = static_cast<look*>(data);
        l->looked = true;
        l->active = gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(l->bold));
        l->fixture->screen().wake();
        return G_SOURCE_REMOVE;
    }, &at_last);
    const bool followed = fixture.run_until(
        [&] { return at_last.looked || gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(bold)); },
        std::chrono::seconds(5));
    if (!at_last.looked)
        g_source_remove(last_look);
    EXPECT_TRUE(followed && (!at_last.looked || at_last.active)) << "the button showed the change only after something else came";
    set_view_key_handler(made.frame.window(), &document, nullptr);
}

TEST(Frames, AFrameClosedWhileItsIdleUpdateWaitsOnTheQueueIsLetGo)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    const window_id window = made.frame.window();
    bool closing = false;
    // As a clipboard read does while a command's state is asked: the queue is dispatched
    // inside the idle update, and a close posted before it takes the frame away.
    made.frame.commands().on_update(ID_BOLD, [&](CmdUI&) {
        if (closing)
            return;
        closing = true;
        fixture.queue().post(window, WM_CLOSE);
        fixture.queue().run_until([&] { return !fixture.queue().is_window(window); });
    });
    fixture.run_until([&] { return !fixture.queue().is_window(window); }, std::chrono::seconds(5));
    EXPECT_TRUE(closing);
    EXPECT_FALSE(fixture.queue().is_window(window));
    EXPECT_EQ(fixture.screen().frame(window), nullptr);
    fixture.settle();
}

TEST(Frames, AFrameClosedRightAfterItGotTheFocusIsLetGo)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    const window_id window = made.frame.window();
    // The focus notice leaves a post behind; the frame goes before the queue runs it.
    testing::focus_window(made.shown->window());
    EXPECT_TRUE(made.frame.DestroyWindow());
    fixture.settle();
    EXPECT_FALSE(fixture.queue().is_window(window));
    EXPECT_EQ(fixture.screen().frame(window), nullptr);
}

TEST(Frames, ToggleButtonsPanesAndProgressFollowTheModel)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    made.frame.bold = true;
    made.frame.status.SetPaneText(1, "Another configuration");
    made.frame.status.set_progress(40);
    made.settle();
    GtkWidget* pane = made.named("pane-1");
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(pane)), "Another configuration");
    // The Caps Lock indicator shows its text only while the key is locked.
    GtkWidget* caps = made.named("pane-2");
    ASSERT_NE(caps, nullptr);
    const bool locked = gdk_keymap_get_caps_lock_state(gdk_keymap_get_for_display(gdk_display_get_default()));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(caps)), locked ? "CAP" : "");
    EXPECT_TRUE(made.frame.tools.IsButtonChecked(ID_BOLD));
    GtkWidget* toolbar = find_toolbar(made.shown->window());
    ASSERT_NE(toolbar, nullptr);
    GtkToolItem* bold = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), 2);
    ASSERT_TRUE(GTK_IS_TOGGLE_TOOL_BUTTON(bold));
    EXPECT_TRUE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(bold)));
    GtkWidget* status = made.named("status-bar");
    GList* children = gtk_container_get_children(GTK_CONTAINER(status));
    GtkWidget* progress = nullptr;
    for (GList* child = children; child; child = child->next) {
        if (GTK_IS_PROGRESS_BAR(child->data))
            progress = GTK_WIDGET(child->data);
    }
    g_list_free(children);
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(progress));
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(progress)), 0.4);
    made.frame.status.set_progress(std::nullopt);
    made.frame.bold = false;
    made.settle();
    EXPECT_FALSE(gtk_widget_get_visible(progress));
    EXPECT_FALSE(gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(bold)));
}

TEST(Frames, TheModelsPlacesAreTheToolkitsAllocations)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    auto& frame = made.frame;
    GtkWidget* slot = made.shown->view_slot();
    GtkWidget* client = gtk_widget_get_parent(slot);
    GtkWidget* toolbar = find_toolbar(made.shown->window());
    ASSERT_NE(toolbar, nullptr);
    GtkAllocation whole;
    gtk_widget_get_allocation(client, &whole);
    EXPECT_EQ(frame.queue().bounds(frame.window()).width(), whole.width);
    EXPECT_EQ(frame.queue().bounds(frame.window()).height(), whole.height);
    EXPECT_EQ(frame.view_place(), allocation_in(slot, client));
    // The band's place is the toolbar's, the rebar two pixels around it.
    EXPECT_EQ(frame.tools.place(), allocation_in(toolbar, client));
    for (int i = 0; i < frame.tools.button_count(); ++i) {
        GtkWidget* item = GTK_WIDGET(gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), i));
        EXPECT_EQ(frame.tools.item_rect(i), allocation_in(item, toolbar)) << "button " << i;
    }
    GtkWidget* status = made.named("status-bar");
    const auto shown = allocation_in(status, client);
    EXPECT_EQ(frame.status.place().top, shown.top - gtk_widget_get_margin_top(status));
    EXPECT_EQ(frame.status.place().bottom, shown.bottom + gtk_widget_get_margin_bottom(status));
    EXPECT_EQ(frame.status.place().bottom, whole.height);
}

// A view is a child window of the frame: shown in its view slot, painted with the picture
// its WM_PAINT leaves, and told of the mouse at its own points.
TEST(Canvases, AViewInTheFrameShowsItsPictureAndHearsTheMouse)
{
    screen_fixture fixture;
    shown_frame made(fixture);
    struct heard {
        std::uint32_t id;
        std::uintptr_t wparam;
        std::intptr_t lparam;
        bool operator==(const heard&) const = default;
    };
    std::vector<heard> mouse;
    window_options options;
    options.owner = made.frame.window();
    options.visible = true;
    options.bounds = made.frame.view_place();
    window_id view = 0;
    options.handler = [&](const message& m) -> std::intptr_t {
        if (m.id == WM_PAINT) {
            cairo_t* paint = cairo_create(fixture.queue().canvas(view).surface());
            cairo_set_source_rgb(paint, 0xD0 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
            cairo_paint(paint);
            cairo_destroy(paint);
        } else if (m.id >= WM_MOUSEMOVE && m.id <= 0x020A)
            mouse.push_back({m.id, m.wparam, m.lparam});
        return 0;
    };
    view = fixture.queue().create_window(std::move(options));
    fixture.queue().invalidate(view);
    made.settle();
    GtkWidget* area = made.named("canvas-" + std::to_string(view));
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(gtk_widget_is_visible(area));
    EXPECT_EQ(gtk_widget_get_parent(area), made.shown->view_slot());

    EXPECT_EQ(drawn_widget(area).at(5, 5), 0xD02020u);

    // A drag from (10,20) to (30,40), then the wheel turned towards the user.
    testing::pointer_event(area, GDK_BUTTON_PRESS, 10, 20, 1);
    testing::pointer_event(area, GDK_MOTION_NOTIFY, 30, 40, 0, GDK_BUTTON1_MASK);
    testing::pointer_event(area, GDK_BUTTON_RELEASE, 30, 40, 1, GDK_BUTTON1_MASK);
    testing::scroll(area, 30, 40, GDK_SCROLL_DOWN);
    fixture.run_until([&] { return mouse.size() >= 4; });
    ASSERT_EQ(mouse.size(), 4u);
    EXPECT_EQ(mouse[0], (heard {WM_LBUTTONDOWN, MK_LBUTTON, point_lparam(10, 20)}));
    EXPECT_EQ(mouse[1], (heard {WM_MOUSEMOVE, MK_LBUTTON, point_lparam(30, 40)}));
    EXPECT_EQ(mouse[2], (heard {WM_LBUTTONUP, 0, point_lparam(30, 40)}));
    EXPECT_EQ(mouse[3].id, 0x020Au);
    EXPECT_EQ(static_cast<std::int16_t>(mouse[3].wparam >> 16), -120) << "one step towards the user";
    fixture.queue().destroy_window(view);
}

}
}
