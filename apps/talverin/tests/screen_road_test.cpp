// The program on the test display as a user sees it: the scripted road pictured dialog by
// dialog and frame by frame, each picture held against its reference; the frames of the
// child copies' edit modes; a doubled scale; and a display that cannot be opened.

#include "program_run.h"
#include "platform/ui/gtk/testing/picture_compare.h"

#include <algorithm>

extern char** environ;

namespace {

using platform::testing::read_file;
using platform::ui::gtk::testing::check_picture;

class ScreenRoad : public ::testing::Test {
protected:
    platform::testing::temporary_folder home;
    std::string screens() const { return home.file("screens"); }

    // The program on the test display (the environment use_test_display set) with no one at
    // it, its pictures saved; `extra` names more of its environment.
    run_result run(std::vector<std::string> arguments, std::vector<std::string> extra = {})
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        for (const auto& name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"})
            std::erase_if(environment, [name](const std::string& e) { return e.rfind(std::string(name) + "=", 0) == 0; });
        environment.insert(environment.end(), {"HOME=" + home.file("home"), "XDG_DATA_HOME=" + home.file("data"),
            "XDG_CONFIG_HOME=" + home.file("config"), "TMPDIR=" + home.path(), "LC_ALL=C", "TALVERIN_SCREENS=" + screens(),
            // On the screen with no one at it: answers played, the run ends once idle.
            "TALVERIN_UI=gtk", "TALVERIN_HEADLESS_ANSWERS="});
        for (auto& entry : extra) {
            const auto name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(environment, [&name](const std::string& e) { return e.rfind(name, 0) == 0; });
            environment.push_back(entry);
        }
        const auto errors = home.file("stderr.txt");
        run_result result;
        result.status = wait_program(start_program(TALVERIN_PROGRAM, std::move(arguments), std::move(environment), {}, errors));
        result.errors = read_file(errors);
        return result;
    }

    std::vector<std::string> pictures() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(screens(), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Each named picture held against its reference (its name without the number).
    void check_against_references(const std::vector<std::string>& names, const std::string& suffix = "")
    {
        for (const auto& name : names) {
            const auto picture = platform::gfx::bitmap::load_png(screens() + "/" + name);
            ASSERT_TRUE(picture) << name;
            const auto reference = std::string(SCREEN_REFERENCES) + "/" + name.substr(3, name.size() - 7) + suffix + ".png";
            if (auto problem = check_picture(*picture, reference))
                ADD_FAILURE() << name << ": " << *problem;
        }
    }

    std::string page(const std::string& name, const std::string& text) const
    {
        std::ofstream(home.file(name)) << text;
        return home.file(name);
    }
};

TEST_F(ScreenRoad, TheScriptedRoadIsPicturedAsItsReferences)
{
    const auto opened = page("news.htm", "<html><body><p>June news</p></body></html>\n");
    const auto saved = home.file("news-message.htm");
    const auto result = run({opened}, {"TALVERIN_HEADLESS_ANSWERS=265 6\ncommand 57604\nfile " + saved + "\ncommand 33013"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(std::filesystem::exists(saved));
    const auto taken = pictures();
    EXPECT_EQ(taken, (std::vector<std::string> {"01-dialog-265.png", "02-message-box.png", "03-frame-128.png",
                  "04-save-file.png", "05-sheet-1159.png"}))
        << result.errors;
    // The import prompt names the page's path and the file chooser shows the machine's folders
    // and times: their pictures are not compared (the dialogs' templates are, in the screen's
    // own tests).
    check_against_references({"02-message-box.png", "03-frame-128.png", "05-sheet-1159.png"});
}

TEST_F(ScreenRoad, TheTextBodyPartOpensInItsOwnFrameShowingThePagesText)
{
    const auto opened = page("news.htm",
        "<html><body><p>June news</p><p>Write to <a href=\"mailto:club@example.org\">the club</a>.</p></body></html>\n");
    // The imported message is left unsaved at the end.
    const auto result
        = run({opened}, {"TALVERIN_HEADLESS_ANSWERS=265 6\ncommand 33071\nbox \"Save changes\" no"});
    EXPECT_EQ(result.status, 0) << result.errors;
    const auto taken = pictures();
    ASSERT_GE(taken.size(), 4u) << result.errors;
    EXPECT_EQ(taken[3], "04-frame-132.png") << result.errors;
    // Its frame shows the page's text, the mail-to link as its address.
    check_against_references({"04-frame-132.png"});
}

TEST_F(ScreenRoad, EachEditModeShowsItsFrame)
{
    const auto greetings = page("form.greetings", "<html><body><p>Thank you</p></body></html>\n");
    auto result = run({"-FormGreetingsEditMode", greetings});
    ASSERT_FALSE(pictures().empty()) << result.errors;
    ASSERT_EQ(pictures().front(), "01-frame-129.png") << result.errors;
    check_against_references({"01-frame-129.png"});

    std::filesystem::remove_all(screens());
    const auto clickto = page("clickto.htm", "<html><body><p>Click here</p></body></html>\n");
    result = run({"-ClicktoCustomizeEditMode", clickto});
    ASSERT_FALSE(pictures().empty()) << result.errors;
    ASSERT_EQ(pictures().front(), "01-frame-130.png") << result.errors;
    check_against_references({"01-frame-130.png"});
}

TEST_F(ScreenRoad, AtTwiceTheScaleEveryPictureIsTwiceAsLargeAndWhole)
{
    const auto clickto = page("clickto.htm", "<html><body><p>Click here</p></body></html>\n");
    const auto single = run({"-ClicktoCustomizeEditMode", clickto});
    const auto one = platform::gfx::bitmap::load_png(screens() + "/01-frame-130.png");
    std::filesystem::remove_all(screens());
    const auto doubled = run({"-ClicktoCustomizeEditMode", clickto}, {"GDK_SCALE=2"});
    const auto two = platform::gfx::bitmap::load_png(screens() + "/01-frame-130.png");
    ASSERT_TRUE(one) << single.errors;
    ASSERT_TRUE(two) << doubled.errors;
    EXPECT_EQ(two->width(), 2 * one->width());
    EXPECT_EQ(two->height(), 2 * one->height());
    check_against_references({"01-frame-130.png"}, "-scale-2");
}

TEST_F(ScreenRoad, ADisplayThatCannotBeOpenedLeavesTheRunWithoutAScreenAndSaysSoOnce)
{
    const auto result = run({}, {"DISPLAY=:65000"});
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string line = "Talverin: no screen (cannot open the display :65000); running without one\n";
    EXPECT_NE(result.errors.find(line), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find(line), result.errors.rfind(line));
    EXPECT_TRUE(pictures().empty());
}

}
