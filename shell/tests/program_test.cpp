// The talverin program itself, started as a child with a home of its own.
#include "app_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Outcome of one child run: status stays -1 unless the child exited normally, and errors holds
// everything the child wrote to standard error.
struct program_run {
    int status = -1;
    std::string errors;
};

// Each instance owns a temporary folder that serves as the child's home, data, config and temp
// folders, so a run never reads or writes the real user's files.
struct program_home {
    platform::testing::temporary_folder root;
    // The store lies under the config folder because run points XDG_CONFIG_HOME there.
    std::string store() const { return root.file("config/holvane/talverin/registry.txt"); }

    program_run run(const std::string& arguments)
    {
        // The folders are made before every run, so a second run in the same home finds whatever
        // the first one left.
        for (const char* folder : {"home", "data", "config", "tmp"})
            fs::create_directories(root.file(folder));
        // Without a display, whatever the shell running the tests has: the program's headless run.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + root.file("home") + " XDG_DATA_HOME=" + root.file("data")
            + " XDG_CONFIG_HOME=" + root.file("config") + " TMPDIR=" + root.file("tmp") + " " TALVERIN_PROGRAM
            + " " + arguments + " 2>" + root.file("stderr.txt");
        // std::system returns a wait status; WIFEXITED and WEXITSTATUS unpack it, and a child
        // ended by a signal gives -1.
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, shell::testing::read_file(root.file("stderr.txt"))};
    }
};

}

TEST(Program, HeadlessRunWritesTheDefaultsAndEndsWithStatus0)
{
    program_home home;
    auto run = home.run("");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    auto store = shell::testing::read_file(home.store());
    EXPECT_NE(store.find("\"SMTPDestAddr\"=sz:\"broadcast@example.com\""), std::string::npos) << store;
    EXPECT_NE(store.find("\"CustomColor15\"=dword:15790320"), std::string::npos);
    EXPECT_EQ(store.find("HTTPBroadcastURL"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(home.root.file("data/talverin/templates")));
}

TEST(Program, RefusedChildStartPrintsOneLineAndChangesNothing)
{
    program_home home;
    // The first run writes the defaults, which gives a store to compare against after the refused
    // start.
    ASSERT_EQ(home.run("").status, 0);
    auto before = shell::testing::read_file(home.store());
    auto run = home.run("-FormGreetingsEditMode notes.htm");
    EXPECT_EQ(run.status, 1);
    // Exactly one newline in the captured errors means the refusal is a single line.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(shell::testing::read_file(home.store()), before);
}
