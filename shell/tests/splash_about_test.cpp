/*
 * Tests the start-up splash window, the About dialog and a few command-table entries.
 * splash_fixture adds a visible owner window to the fixture's message queue that records what it
 * receives, so a test can see which input the splash swallowed. The fixture's clock, advanced by
 * hand, drives the splash timer, and queue.pump delivers posted and timer messages. Dialog tests
 * script the dialog with host.expect_dialog before executing the command that opens it.
 */
#include "app_fixture.h"
#include "platform/testing/file_contents.h"
#include "shell/about_dlg.h"
#include "shell/splash.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Every message but WM_CREATE is recorded, so owner_received shows only what reached the owner
// after it was made.
struct splash_fixture : app_fixture {
    window_id owner = 0;
    std::vector<std::uint32_t> owner_received;

    splash_fixture()
    {
        window_options options;
        // The owner spans 800 x 600 at (100, 50), which fixes where the centred splash must land.
        options.bounds = {100, 50, 900, 650};
        options.visible = true;
        options.handler = [this](const message& m) {
            if (m.id != WM_CREATE)
                owner_received.push_back(m.id);
            return std::intptr_t {0};
        };
        owner = queue.create_window(std::move(options));
    }
};

}

TEST(Splash, ShownInTheOrdinaryModeOnly)
{
    for (auto arguments : {std::vector<std::string> {}, std::vector<std::string> {"-FormGreetingsEditMode", "/a.greetings"}}) {
        splash_fixture f;
        f.with_documents();
        f.openable = {"/a.greetings"};
        ASSERT_TRUE(f.start(arguments).runs());
        // Show returns true only for the ordinary start without arguments; in the edit mode it
        // shows nothing.
        EXPECT_EQ(CSplashWnd::Show(f.context, f.queue, f.owner), arguments.empty());
    }
}

TEST(Splash, OneWindowCentredOnItsOwnerFor750ms)
{
    splash_fixture f;
    CSplashWnd::EnableSplashScreen(f.context, true);
    ASSERT_TRUE(CSplashWnd::Show(f.context, f.queue, f.owner));
    // A second Show while the splash is up returns false, so the queue holds just the owner and
    // one splash.
    EXPECT_FALSE(CSplashWnd::Show(f.context, f.queue, f.owner));
    window_id splash = f.context.splash.window;
    EXPECT_EQ(f.queue.window_count(), 2u);
    EXPECT_TRUE(f.queue.is_popup(splash));
    EXPECT_TRUE(f.queue.is_visible(splash));
    EXPECT_EQ(f.queue.owner(splash), f.owner);
    // The owner's centre is (500, 350); 200 and 125 either side give 300 to 700 and 225 to 475.
    EXPECT_EQ(f.queue.bounds(splash), (rect {300, 225, 700, 475})); // 400 x 250 in 800 x 600 at (100, 50)

    // At 749 ms the window still exists; one more millisecond reaches 750, and the pump destroys
    // it and clears context.splash.window.
    f.clock.advance(749ms);
    f.queue.pump();
    EXPECT_TRUE(f.queue.is_window(splash));
    f.clock.advance(1ms);
    f.queue.pump();
    EXPECT_FALSE(f.queue.is_window(splash));
    EXPECT_EQ(f.context.splash.window, 0u);
}

TEST(Splash, FirstKeyOrButtonDownIsConsumedTheNextDelivered)
{
    for (std::uint32_t input : {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
             WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN}) {
        splash_fixture f;
        ASSERT_TRUE(f.start().runs());
        ASSERT_TRUE(CSplashWnd::Show(f.context, f.queue, f.owner));
        // The mouse move passes through; of the two identical inputs the first closes the splash
        // and is eaten, the second reaches the owner.
        f.queue.post(f.owner, WM_MOUSEMOVE);
        f.queue.post(f.owner, input);
        f.queue.post(f.owner, input);
        f.queue.pump();
        EXPECT_EQ(f.context.splash.window, 0u) << input;
        EXPECT_EQ(f.owner_received, (std::vector<std::uint32_t> {WM_MOUSEMOVE, input})) << input;
    }
}

TEST(About, ShowsTheBuildNumbersAndThePicture)
{
    // %s becomes the third and fourth numbers as two digits followed by /04, so 5 and 17 give
    // 05/17/04.
    EXPECT_EQ(about_version_text("Build %d.%d.%d.%d    (%s)", {2, 1, 5, 17}), "Build 2.1.5.17    (05/17/04)");
    // Trace: the first %d takes 1, %% gives one percent sign, %n stays as text, %s uses 3 and 4,
    // and the last %d takes 2, so %s does not use up the numbers %d takes.
    EXPECT_EQ(about_version_text("%d%% %n %s %d", {1, 2, 3, 4}), "1% %n 03/04/04 2");

    app_fixture f;
    ASSERT_TRUE(f.start().runs());
    f.host.expect_dialog(CAboutDlg::IDD, [](platform::ui::testing::DialogDriver& driver) {
        auto& about = driver.current();
        // The dialog shows the same text built from the program's own numbers.
        EXPECT_EQ(about.GetDlgItemText(CAboutDlg::IDC_VERSION), "Build 2.1.5.17    (05/17/04)");
        EXPECT_EQ(about.item(CAboutDlg::IDC_PICTURE).image, CAboutDlg::picture_bitmap);
        EXPECT_EQ(about.dialog_template().caption, "About Quorbis Veltrane Wizard");
        driver.ok();
    });
    EXPECT_TRUE(f.app->commands().execute(ID_APP_ABOUT));
}

TEST(Commands, UnbuiltCommandsAreDisabledAndHelpReachesTheHost)
{
    app_fixture f;
    ASSERT_TRUE(f.start().runs());
    // A CmdUI with only the id set; print setup comes back disabled.
    CmdUI ui {ID_FILE_PRINT_SETUP};
    f.app->commands().update(ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_TRUE(f.app->commands().execute(ID_HELP));
    // Help goes to the host once, with 0 as its argument.
    EXPECT_EQ(f.host.help_requests, std::vector<int> {0});
}

TEST(Commands, SpellingSetupChoosesAmongTheInstalledLanguages)
{
    app_fixture f;
    platform::testing::temporary_folder dictionaries;
    for (const char* tag : {"en_GB", "fr_FR"}) {
        // A minimal .aff and .dic pair is enough for each tag to be listed as an installed
        // language.
        platform::testing::write_file(dictionaries.file(std::string(tag) + ".aff"), "SET UTF-8\n");
        platform::testing::write_file(dictionaries.file(std::string(tag) + ".dic"), "1\nx\n");
    }
    f.context.services.dictionary_folders = {dictionaries.path()};
    ASSERT_TRUE(f.start().runs());
    // lcid is set after start, and with 2057 the dialog preselects entry 0, English (United
    // Kingdom).
    f.context.settings.lcid = 2057;
    f.host.expect_dialog(352, [](platform::ui::testing::DialogDriver& d) {
        EXPECT_EQ(d.current().item(1263).items, (std::vector<std::string> {"English (United Kingdom)", "French (France)"}));
        EXPECT_EQ(d.current().get_cur_sel(1263), 0);
        // Clicking 1261 before choosing French makes OK store spell_checker 1 and lcid 1036.
        d.click(1261);
        d.select(1263, "French (France)");
        d.ok();
    });
    EXPECT_TRUE(f.app->commands().execute(ID_SPELLING_SETUP));
    EXPECT_EQ(f.context.settings.spell_checker, 1);
    EXPECT_EQ(f.context.settings.lcid, 1036);
}
