/*
 * Checks the scripted input that the headless host replays: command and mouse lines, file and
 * folder choices, and answer lines passed on to a child process. parse_headless_answers turns the
 * text into ordered inputs, a separate list of file paths and a list of problems that name bad
 * lines by number. An Application running on a MessageQueue takes the inputs one by one through
 * its command router and the active view's window until the program quits. File and folder prompts
 * take the scripted paths in turn and pass over paths they cannot use.
 */
#include "platform/testing/temporary_folder.h"
#include "platform/testing/test_services.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tick_clock.h"
#include "platform/ui/ui_host.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// A host made from an answers text, as the program makes it from its environment.
std::unique_ptr<ui::HeadlessHost> scripted_host(const strings::string_table& strings, const char* answers)
{
    ::setenv("TALVERIN_HEADLESS_ANSWERS", answers, 1);
    // Removing the variable once the host exists keeps it from reaching hosts built later in the
    // same process.
    auto host = std::make_unique<ui::HeadlessHost>(strings);
    ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
    return host;
}

// InitInstance reports success and sets up nothing else.
struct recording_app final : ui::Application {
    using Application::Application;
    bool InitInstance() override { return true; }
};

}

TEST(HeadlessScript, CommandAndFileLinesKeepTheirOrder)
{
    auto answers = ui::parse_headless_answers("command 33002\nfile /home/a b/June news.htm \nfile\ncommand x\n"
                                              "command 57603\ncommand 1 2\nfile ./x.htm\n");
    // Commands go to inputs and paths go to files, each list in line order.
    EXPECT_EQ(answers.inputs, (std::vector<ui::scripted_input> {{ui::scripted_input::kind::command, 33002},
                                  {ui::scripted_input::kind::command, 57603}}));
    EXPECT_EQ(answers.files, (std::vector<std::string> {"/home/a b/June news.htm", "./x.htm"}));
    ASSERT_EQ(answers.problems.size(), 3u);
    EXPECT_NE(answers.problems[0].find("line 3"), std::string::npos) << answers.problems[0];
}

// Each command waits until what the one before posted was handled; a quit ends the script.
TEST(HeadlessScript, CommandsAreChosenOneAtATimeUntilTheProgramQuits)
{
    platform::testing::test_services services;
    ui::steady_tick_clock ticks;
    ui::MessageQueue queue(ticks);
    ::testing::internal::CaptureStderr();
    // Command 99 is outside the handled range 1 to 4, so it adds nothing to seen. Command 4 is
    // never reached, because command 3 posts a quit.
    auto host = scripted_host(services.services.strings, "command 1\ncommand 2\ncommand 99\ncommand 3\ncommand 4\n");
    recording_app app(queue, *host);
    std::vector<std::string> seen;
    ui::window_options options;
    // Records each WM_USER with the command id it carries, so the order in seen shows whether a
    // command waited for the previous command's post.
    options.handler = [&](const threads::message& m) -> std::intptr_t {
        if (m.id == ui::WM_USER)
            seen.push_back("posted " + std::to_string(m.wparam));
        return 0;
    };
    const auto window = queue.create_window(std::move(options));
    app.commands().on_command(1, 4, [&](int id) {
        seen.push_back("command " + std::to_string(id));
        // The WM_USER is posted before the quit, so it is still handled: "posted 3" appears before
        // Run returns the quit code 7.
        queue.post(window, ui::WM_USER, static_cast<std::uintptr_t>(id));
        if (id == 3)
            queue.post_quit(7);
    });
    EXPECT_EQ(app.Run(), 7);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, (std::vector<std::string> {"command 1", "posted 1", "command 2", "posted 2", "command 3",
                        "posted 3"}));
}

TEST(HeadlessScript, FileDialogsTakeTheScriptedFilesInTurn)
{
    platform::testing::test_services services;
    platform::testing::temporary_folder folder;
    // taken.htm is written here so that it already exists when the save prompt reaches it.
    const auto taken = folder.file("taken.htm");
    std::ofstream(taken) << "x";
    const std::string script = "file " + folder.file("refused.htm") + "\nfile " + taken + "\nfile "
        + folder.file("new.htm") + "\nfile " + folder.file("last.htm") + "\n";
    ::testing::internal::CaptureStderr();
    auto host = scripted_host(services.services.strings, script.c_str());
    ui::OpenFileRequest save;
    save.save = true;
    // With an overwrite prompt and no box answer for it, the existing file is not replaced and the
    // next path is tried.
    save.overwrite_prompt = true;
    std::vector<std::string> checked;
    // The check sees refused, taken and new in turn. Returning true for refused keeps the dialog
    // open and moves on to the next path.
    save.keep_open = [&](const std::string& name) {
        checked.push_back(name);
        return name.ends_with("refused.htm");
    };
    auto chosen = host->open_file(save);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path, folder.file("new.htm")) << "refused by the check, then an existing file not replaced";
    EXPECT_EQ(checked.size(), 3u);
    ui::OpenFileRequest open;
    // The open prompt takes the one remaining path, last.htm, as its only selection.
    EXPECT_EQ(host->open_file(open)->paths, std::vector<std::string> {folder.file("last.htm")});
    EXPECT_FALSE(host->open_file(open)) << "none left: cancelled";
    ::testing::internal::GetCapturedStderr();
}

TEST(HeadlessScript, FolderChoosersTakeTheScriptedFoldersThatExist)
{
    platform::testing::test_services services;
    platform::testing::temporary_folder folder;
    const auto plain = folder.file("plain.txt");
    std::ofstream(plain) << "x";
    // Of the three paths, the first does not exist and the second is a plain file, so only the
    // folder itself is accepted. The plain file is reported with the chooser's title as prefix.
    const std::string script = "file " + folder.file("missing") + "\nfile " + plain + "\nfile " + folder.path() + "\n";
    ::testing::internal::CaptureStderr();
    auto host = scripted_host(services.services.strings, script.c_str());
    EXPECT_EQ(host->browse_folder("Destination", ""), folder.path()) << "a missing folder and a file are passed over";
    EXPECT_EQ(host->browse_folder("Destination", ""), std::nullopt) << "none left: cancelled";
    const auto printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Destination: " + plain + " is no folder"), std::string::npos) << printed;
}

TEST(HeadlessScript, MouseLinesJoinTheCommandsInOrderWithTheLeftButtonsState)
{
    using input = ui::scripted_input;
    auto answers = ui::parse_headless_answers("mouse down 10 20\nmouse move 30 -4\ncommand 32776\nmouse up 30 40\n"
                                              "mouse move 1 1\nmouse double 5 6\nmouse right-up 7 8\n"
                                              "mouse drag 1 2\nmouse up 1\nmouse up 1 2 3\n");
    EXPECT_EQ(answers.inputs, (std::vector<input> {{input::kind::mouse, 0, ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, 10, 20},
                                  {input::kind::mouse, 0, ui::WM_MOUSEMOVE, ui::MK_LBUTTON, 30, -4},
                                  {input::kind::command, 32776},
                                  {input::kind::mouse, 0, ui::WM_LBUTTONUP, 0, 30, 40},
                                  {input::kind::mouse, 0, ui::WM_MOUSEMOVE, 0, 1, 1},
                                  {input::kind::mouse, 0, ui::WM_LBUTTONDBLCLK, ui::MK_LBUTTON, 5, 6},
                                  {input::kind::mouse, 0, ui::WM_RBUTTONUP, ui::MK_LBUTTON, 7, 8}}));
    ASSERT_EQ(answers.problems.size(), 3u);
    EXPECT_NE(answers.problems[0].find("line 8"), std::string::npos) << answers.problems[0];
}

TEST(HeadlessScript, ChildLinesAreTheNextChildsAnswersAndNoLaterOnes)
{
    platform::testing::test_services services;
    ::testing::internal::CaptureStderr();
    // Each child: line adds its trimmed text and a newline, and the empty child: line adds a bare
    // newline. Lines without the prefix are left out.
    auto host = scripted_host(services.services.strings, "command 299\nchild: command 32773\nchild:  140 type 1007 a b \n"
                                                         "child:\n300 1\n");
    EXPECT_EQ(host->take_child_answers(), "command 32773\n140 type 1007 a b\n\n");
    // Taking the child answers empties them, so a second call returns nothing.
    EXPECT_EQ(host->take_child_answers(), "");
    auto quiet = scripted_host(services.services.strings, "command 1\n");
    EXPECT_EQ(quiet->take_child_answers(), "") << "a child never replays the parent's own answers";
    ::testing::internal::GetCapturedStderr();
}

// Mouse messages go to the active view's window as the script reaches them, after the
// command before them was handled.
TEST(HeadlessScript, MouseMessagesArePostedToTheActiveViewsWindow)
{
    platform::testing::test_services services;
    ui::steady_tick_clock ticks;
    ui::MessageQueue queue(ticks);
    ::testing::internal::CaptureStderr();
    auto host = scripted_host(services.services.strings, "command 1\nmouse down 3 4\nmouse up 5 6\n");
    recording_app app(queue, *host);
    std::vector<std::string> seen;
    // A view whose window() returns the queue window made for it, which gives the host a window to
    // post mouse messages to.
    struct windowed_view final : ui::View {
        ui::window_id id = 0;
        std::uintptr_t window() const override { return id; }
    };
    struct plain_document final : ui::Document {
        bool OnOpenDocument(const std::string&) override { return false; }
    };
    windowed_view* view = nullptr;
    ui::DocTemplate::Factories factories;
    factories.document = [] { return std::make_unique<plain_document>(); };
    factories.frame = [] { return std::make_unique<ui::Frame>(); };
    // Each view gets its own queue window. Its handler records button downs and ups as id, wparam
    // and x,y, and posts a quit on the up, so Run ends after the last scripted line.
    factories.view = [&] {
        auto made = std::make_unique<windowed_view>();
        ui::window_options options;
        options.handler = [&](const threads::message& m) -> std::intptr_t {
            if (m.id == ui::WM_LBUTTONDOWN || m.id == ui::WM_LBUTTONUP)
                seen.push_back(std::to_string(m.id) + " " + std::to_string(m.wparam) + " "
                    + std::to_string(ui::lparam_x(m.lparam)) + "," + std::to_string(ui::lparam_y(m.lparam)));
            if (m.id == ui::WM_LBUTTONUP)
                queue.post_quit(0);
            return 0;
        };
        made->id = queue.create_window(std::move(options));
        view = made.get();
        return made;
    };
    app.set_doc_manager(std::make_unique<ui::DocManager>());
    // Opening a new document through the template creates the frame and view before Run starts
    // replaying the script.
    app.doc_manager()->AddDocTemplate(std::make_unique<ui::DocTemplate>(1, "Test\nTest", factories));
    ASSERT_EQ(app.doc_manager()->on_file_new(), ui::DocManager::Outcome::opened);
    app.commands().on_command(1, [&](int) { seen.push_back("command 1"); });
    app.Run();
    ::testing::internal::GetCapturedStderr();
    // The command is handled first. Then comes the down at 3,4 carrying the left-button flag 1,
    // and then the up at 5,6 carrying 0.
    EXPECT_EQ(seen, (std::vector<std::string> {"command 1", "513 1 3,4", "514 0 5,6"}));
}
