// The image-map editor on the screen: its menus and toolbars are drawn by the program's
// own painters, in the states the pointer gives them, and clicks there run the commands.

#include "imagemap/kestrom_app.h"
#include "imagemap/kestrom_frame.h"
#include "platform/strings/string_table.h"
#include "platform/testing/temporary_folder.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/testing/look_driver.h"
#include "platform/ui/gtk/testing/picture_compare.h"
#include "platform/ui/gtk/testing/screen_fixture.h"
#include "widgets/menu_look.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::ui;
using platform::ui::gtk::testing::check_picture;
using platform::ui::gtk::testing::look_driver;
using platform::ui::gtk::testing::screen_fixture;

// The trailing slash lets a picture name be appended directly.
const std::string references = std::string(KESTROM_SCREENS) + "/";

bool tool_checked(imagemap::CKestromFrame& frame, int tool)
{
    CmdUI state;
    state.id = tool;
    frame.UpdateCommand(state);
    return state.checked;
}

void expect_picture(const platform::gfx::bitmap& picture, const std::string& name)
{
    const auto differs = check_picture(picture, references + name);
    // The message is streamed only on failure, when differs holds a description to print.
    EXPECT_FALSE(differs) << *differs;
}

// A menu without the bands of its shadow, which shade whatever lies under the menu on the
// display the screen tests share.
platform::gfx::bitmap without_shadow(const platform::gfx::bitmap& menu)
{
    // Trims 4 pixels off the right and bottom, so a 120 by 80 menu keeps 116 by 76.
    constexpr int shadow = 4;
    auto kept = platform::gfx::bitmap::blank(menu.width() - shadow, menu.height() - shadow);
    kept.paint(menu, 0, 0);
    return kept;
}

struct kestrom_on_screen {
    screen_fixture fixture;
    platform::testing::temporary_folder folder;
    platform::strings::string_table strings = platform::strings::string_table::load(KESTROM_RESOURCES "/strings.txt");
    DialogTemplates dialogs = DialogTemplates::load(KESTROM_RESOURCES "/dialogs.txt");
    MenuResources menus = MenuResources::load(KESTROM_RESOURCES "/menus.txt");
    ToolbarResources toolbars = ToolbarResources::load(KESTROM_RESOURCES "/toolbars.txt");
    widgets::MenuLook look {fixture.queue(), fixture.host()};
    // The context holds the address of look's menus, which is why look is declared first.
    imagemap::KestromContext context {fixture.queue(), fixture.host(), dialogs, menus, toolbars, {},
        [](const std::string&) {}, &look.menus(), KESTROM_RESOURCES "/bitmaps"};
    std::unique_ptr<imagemap::CKestromApp> app;

    kestrom_on_screen()
    {
        // The hook is installed before the app is created and removed only after it is destroyed.
        look.menus().InitializeHook();
        auto picture = platform::gfx::bitmap::blank(200, 100);
        EXPECT_TRUE(picture.save_png(folder.file("clear.png")));
        app = std::make_unique<imagemap::CKestromApp>(context, std::vector<std::string> {"-i" + folder.file("clear.png")});
        EXPECT_TRUE(app->InitInstance());
        // Waits until the frame is on screen and settled, so later pictures show a finished
        // layout.
        EXPECT_TRUE(fixture.run_until([&] {
            auto* shown = fixture.screen().frame(app->frame()->window());
            return shown && shown->settled();
        })) << "the editor's frame was not laid out";
    }
    ~kestrom_on_screen()
    {
        app.reset();
        look.menus().UninitializeHook();
    }
    imagemap::CKestromFrame& frame() { return *app->frame(); }
};

TEST(KestromOnScreen, TheMenusAreDrawnByTheProgramAndTheirItemsRunTheirCommands)
{
    kestrom_on_screen k;
    look_driver look(k.fixture, k.frame());
    const auto bar = look.menu_bar();
    expect_picture(bar, "kestrom-menu-bar.png");

    // The pointer on "Tools" makes it hot; a click opens its menu below it.
    look.hover_bar_item(3);
    const auto hot = look.menu_bar();
    // The hot bar differs from the resting one captured above.
    EXPECT_GT(platform::ui::gtk::testing::compare_pictures(hot, bar, 8).differing, 0.0);
    look.click_bar_item(3);
    ASSERT_EQ(look.open_menus(), 1u);
    look.hover_item(0, 2);
    expect_picture(without_shadow(look.menu(0)), "kestrom-tools-menu.png");
    look.release_on_item(0, 2);
    // run_until waits for the command to arrive; its result is not checked, so the check after it
    // carries the test.
    k.fixture.run_until([&] { return tool_checked(k.frame(), imagemap::ID_TOOL_CIRCLE); });
    EXPECT_TRUE(tool_checked(k.frame(), imagemap::ID_TOOL_CIRCLE));
    EXPECT_EQ(look.open_menus(), 0u);

    // Nothing is selected, so "Delete" is greyed: a release on it leaves the menu open.
    look.click_bar_item(1);
    ASSERT_EQ(look.open_menus(), 1u);
    look.hover_item(0, 4);
    expect_picture(without_shadow(look.menu(0)), "kestrom-edit-menu.png");
    // Item 4 is greyed, so releasing on it runs nothing and the menu stays open.
    look.release_on_item(0, 4);
    k.fixture.settle();
    EXPECT_EQ(look.open_menus(), 1u);
    // Clicking the same bar item again closes the open menu.
    look.click_bar_item(1);
    EXPECT_EQ(look.open_menus(), 0u);
}

TEST(KestromOnScreen, TheToolbarsShowTheirPicturesAndTheHotButton)
{
    kestrom_on_screen k;
    look_driver look(k.fixture, k.frame());
    auto& tools = k.frame().tools_bar();
    // The resting bar is captured before the hover so the hot button can be told apart.
    const auto resting = look.toolbar(tools);
    look.hover_button(tools, 1);
    expect_picture(look.toolbar(tools), "kestrom-tools-bar.png");
    EXPECT_GT(platform::ui::gtk::testing::compare_pictures(look.toolbar(tools), resting, 8).differing, 0.0);
    look.click_button(tools, 1);
    // The click's command arrives asynchronously, hence the wait before the check.
    k.fixture.run_until([&] { return tool_checked(k.frame(), imagemap::ID_TOOL_RECT); });
    EXPECT_TRUE(tool_checked(k.frame(), imagemap::ID_TOOL_RECT));
    expect_picture(look.toolbar(k.frame().standard_bar()), "kestrom-standard-bar.png");
}

}
