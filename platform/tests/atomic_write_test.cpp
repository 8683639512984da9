/*
 * Tests atomic_write, atomic_write_pieces and atomic_replace in a temporary folder. The cases
 * check that contents are replaced whole with the requested mode, that writes follow symbolic
 * links to the final target and leave the links as links, and that failures keep the old contents.
 * Each case ends by listing the folder, so a temporary file left beside a target shows up as an
 * extra name.
 */
#include "platform/files/atomic_write.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::files::atomic_write;
using platform::testing::read_file;
using platform::testing::write_file;

namespace fs = std::filesystem;

namespace {

// Sorted so that comparisons do not depend on the order in which the directory is read.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned mode_of(const std::string& path)
{
    struct stat info {};
    // A failed stat is reported as a test failure, and the zeroed struct then gives mode 0.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

}

TEST(AtomicWrite, ReplacesTheWholeFileWithTheGivenModeAndLeavesNothingBeside)
{
    platform::testing::temporary_folder folder;
    auto path = folder.file("page.htm");
    write_file(path, "old and longer content");
    // An empty error code means success. The new content is shorter, so any leftover tail of the
    // old file would show in the read below.
    ASSERT_FALSE(atomic_write(path, "new", 0644));
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(mode_of(path), 0644u);
    // Empty content written to a missing path still creates the file, with the given mode.
    ASSERT_FALSE(atomic_write(folder.file("fresh.txt"), "", 0600));
    EXPECT_EQ(read_file(folder.file("fresh.txt")), "");
    EXPECT_EQ(mode_of(folder.file("fresh.txt")), 0600u);
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string> {"fresh.txt", "page.htm"}));
}

TEST(AtomicWrite, WritesThroughLinksToTheTargetInItsOwnFolderAndKeepsTheLinks)
{
    platform::testing::temporary_folder folder;
    write_file(folder.file("dotfiles/registry.txt"), "old");
    fs::create_directories(folder.file("config"));
    // config/registry.txt -> ../dotfiles/middle (relative) -> <absolute>/dotfiles/registry.txt
    fs::create_symlink(folder.file("dotfiles/registry.txt"), folder.file("dotfiles/middle"));
    // The relative link resolves from config, so the chain mixes a relative hop with an absolute
    // one.
    fs::create_symlink("../dotfiles/middle", folder.file("config/registry.txt"));

    ASSERT_FALSE(atomic_write(folder.file("config/registry.txt"), "new", 0600));
    EXPECT_TRUE(fs::is_symlink(folder.file("config/registry.txt")));
    EXPECT_TRUE(fs::is_symlink(folder.file("dotfiles/middle")));
    // The bytes land in the final target, and neither folder holds an extra name, so no temporary
    // was left beside the link or beside the target.
    EXPECT_EQ(read_file(folder.file("dotfiles/registry.txt")), "new");
    EXPECT_EQ(names_in(folder.file("config")), std::vector<std::string> {"registry.txt"});
    EXPECT_EQ(names_in(folder.file("dotfiles")), (std::vector<std::string> {"middle", "registry.txt"}));

    // A link whose target does not exist yet makes the target.
    fs::create_symlink(folder.file("dotfiles/later.txt"), folder.file("config/later.txt"));
    ASSERT_FALSE(atomic_write(folder.file("config/later.txt"), "made", 0600));
    EXPECT_TRUE(fs::is_symlink(folder.file("config/later.txt")));
    EXPECT_EQ(read_file(folder.file("dotfiles/later.txt")), "made");
}

TEST(AtomicWrite, FailuresKeepTheOldFileAndLeaveNoTemporary)
{
    platform::testing::temporary_folder folder;
    auto path = folder.file("registry.txt");
    write_file(path, "old");
    // A fourth-argument callback that returns false ends the call with operation_canceled, and the
    // old content stays.
    EXPECT_EQ(atomic_write(path, "new", 0600, [] { return false; }), std::errc::operation_canceled);
    EXPECT_EQ(read_file(path), "old");
    // Bytes made piece by piece: a failure after some pieces went out keeps the old file too.
    EXPECT_EQ(platform::files::atomic_write_pieces(path, 0600, [](const platform::files::piece_writer& write) {
        if (auto error = write("new "))
            return error;
        return std::make_error_code(std::errc::no_space_on_device);
    }), std::errc::no_space_on_device);
    EXPECT_EQ(read_file(path), "old");
    ASSERT_FALSE(platform::files::atomic_write_pieces(path, 0600, [](const platform::files::piece_writer& write) {
        // The pieces, an empty one included, are joined in order into the final content.
        for (const char* piece : {"new ", "", "and whole"})
            if (auto error = write(piece))
                return error;
        return std::error_code();
    }));
    EXPECT_EQ(read_file(path), "new and whole");

    fs::create_symlink(folder.file("loop-b"), folder.file("loop-a"));
    // Two links naming each other cannot be resolved, and the call reports ELOOP.
    fs::create_symlink(folder.file("loop-a"), folder.file("loop-b"));
    EXPECT_EQ(atomic_write(folder.file("loop-a"), "new", 0600), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(atomic_write(folder.file("missing/registry.txt"), "new", 0600), std::errc::no_such_file_or_directory);
    // Neither failure left a temporary name in the folder.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string> {"loop-a", "loop-b", "registry.txt"}));
}

TEST(AtomicReplace, ReplacesTheWholeFileWithTheGivenModeAndLeavesNothingBeside)
{
    platform::testing::temporary_folder folder;
    auto path = folder.file("body.htm");
    write_file(path, "old and longer content");
    ASSERT_FALSE(platform::files::atomic_replace(path, "new", 0600));
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string> {"body.htm"}));
    // A folder that is not there fails and makes nothing.
    EXPECT_TRUE(platform::files::atomic_replace(folder.file("missing/body.htm"), "x", 0600));
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string> {"body.htm"}));
}
