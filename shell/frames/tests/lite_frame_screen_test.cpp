// The HTML-lite frame on the screen: its font boxes are flat combo boxes in the format bar's
// picture; a click opens a box's list below it, and a click on an entry applies it.

#include "frame_fixture.h"

#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/testing/events.h"
#include "platform/ui/gtk/testing/look_driver.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/gtk/testing/screen_fixture.h"
#include "platform/ui/messages.h"
#include "shell/frames/html_lite_wizard_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace shell::testing {
namespace {

using namespace platform::ui;
using platform::ui::gtk::testing::check_picture;
using platform::ui::gtk::testing::find_named;
using platform::ui::gtk::testing::look_driver;
using platform::ui::gtk::testing::pointer_event;
using platform::ui::gtk::testing::screen_fixture;

const std::string references = std::string(SCREEN_REFERENCES) + "/";

void expect_picture(const platform::gfx::bitmap& picture, const std::string& name)
{
    const auto differs = check_picture(picture, references + name);
    EXPECT_FALSE(differs) << *differs;
}

struct lite_frame_on_screen {
    screen_fixture screen;
    frame_fixture f;
    FrameServices services {f.context, screen.queue(), f.toolbars, f.menus, f.fonts};
    std::unique_ptr<CHTMLLiteWizardFrame> frame;

    lite_frame_on_screen()
    {
        services.active_view = [this](const Frame&) -> FrameView* { return &f.view; };
        frame = std::make_unique<CHTMLLiteWizardFrame>(services);
        EXPECT_TRUE(frame->LoadFrame(131));
        frame->ActivateFrame();
        EXPECT_TRUE(screen.run_until([&] {
            auto* shown = screen.screen().frame(frame->window());
            return shown && shown->settled();
        })) << "the frame was not laid out";
    }
    GtkWidget* window() { return screen.screen().frame(frame->window())->window(); }
    GtkWidget* format_bar() { return find_named(window(), "drawn-toolbar-" + std::to_string(IDR_FORMATTING_LITE)); }
    // A press and release of the left button in the middle of the box.
    void click_box(int id)
    {
        const auto face = frame->format_bar().face_rect(id);
        ASSERT_TRUE(face);
        const int x = (face->left + face->right) / 2;
        const int y = (face->top + face->bottom) / 2;
        pointer_event(format_bar(), GDK_BUTTON_PRESS, x, y, 1);
        pointer_event(format_bar(), GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
    }
};

TEST(LiteFrameOnScreen, TheFontBoxesAreDrawnFlatAndTheirListsApplyAChoice)
{
    lite_frame_on_screen s;
    auto& bar = s.frame->format_bar();
    look_driver look(s.screen, *s.frame);
    ASSERT_TRUE(s.format_bar());
    // No box of the toolkit stands over the bar: the boxes are in its picture, side by side
    // and inside it.
    for (int id : {ID_FONT_NAME_BOX, ID_FONT_SIZE_BOX})
        EXPECT_EQ(find_named(s.window(), "control-" + std::to_string(id)), nullptr) << id;
    const auto names = *bar.face_rect(ID_FONT_NAME_BOX);
    const auto sizes = *bar.face_rect(ID_FONT_SIZE_BOX);
    EXPECT_LE(names.right, sizes.left);
    EXPECT_LE(sizes.bottom, gtk_widget_get_allocated_height(s.format_bar()));
    s.frame->show_font_in_format_bar(bar.control(ID_FONT_NAME_BOX)->items.at(1), true, 2, true);
    expect_picture(look.toolbar(bar), "lite-format-bar.png");

    // A click on the size box opens its list below it, the box's entry marked; the box
    // holds the keyboard while it is open.
    s.click_box(ID_FONT_SIZE_BOX);
    ASSERT_TRUE(s.screen.run_until([&] { return s.screen.shown_window("drawn-list-34819") != nullptr; }));
    GtkWidget* list = s.screen.shown_window("drawn-list-34819");
    EXPECT_TRUE(bar.control(ID_FONT_SIZE_BOX)->dropped);
    EXPECT_EQ(bar.focus_control(), ID_FONT_SIZE_BOX);
    GtkWidget* items = find_named(list, "drawn-list-items");
    ASSERT_TRUE(items);
    s.screen.settle(list);
    const int item_height = gtk_widget_get_allocated_height(items) / 7;
    ASSERT_GT(item_height, 0);
    expect_picture(*platform::ui::gtk::widget_picture(list), "lite-size-list.png");
    const auto [list_x, list_y] = platform::ui::gtk::screen_corner(list);
    const auto [bar_x, bar_y] = platform::ui::gtk::screen_corner(s.format_bar());
    EXPECT_EQ(list_y, bar_y + sizes.bottom);
    EXPECT_EQ(list_x, bar_x + sizes.left);

    // "18", the fifth entry, applies HTML size 5 on the page, and the box shows it.
    pointer_event(items, GDK_MOTION_NOTIFY, 10, 4 * item_height + item_height / 2);
    pointer_event(items, GDK_BUTTON_RELEASE, 10, 4 * item_height + item_height / 2, 1, GDK_BUTTON1_MASK);
    ASSERT_TRUE(s.screen.run_until([&] {
        return std::find(s.f.view.calls.begin(), s.f.view.calls.end(), "font  5") != s.f.view.calls.end();
    })) << "the chosen size was not applied";
    EXPECT_EQ(bar.control(ID_FONT_SIZE_BOX)->selection, 4);
    EXPECT_FALSE(bar.control(ID_FONT_SIZE_BOX)->dropped);
    EXPECT_EQ(s.screen.shown_window("drawn-list-34819"), nullptr);

    // The name box's list: Escape closes it and chooses nothing.
    s.screen.settle();
    s.f.view.calls.clear();
    s.click_box(ID_FONT_NAME_BOX);
    ASSERT_TRUE(s.screen.run_until([&] { return s.screen.shown_window("drawn-list-32818") != nullptr; }));
    platform::ui::gtk::testing::press_key(s.screen.shown_window("drawn-list-32818"), GDK_KEY_Escape);
    ASSERT_TRUE(s.screen.run_until([&] { return s.screen.shown_window("drawn-list-32818") == nullptr; }));
    EXPECT_FALSE(bar.control(ID_FONT_NAME_BOX)->dropped);
    EXPECT_EQ(bar.control(ID_FONT_NAME_BOX)->selection, 1);
    s.screen.settle();
    EXPECT_TRUE(s.f.view.calls.empty()) << s.f.view.calls.front();
}

}
}
