/*
 * Tests copy_regular_file. The cases check that a copy replaces the target with the source's bytes
 * and permission bits, that each failure gives its own specific error code, and that keep mode
 * refuses an existing target. A forked child with a small file-size limit shows that a copy cut
 * short reports file_too_large and leaves no partial file behind.
 */
#include "platform/files/copy_file.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::files::copy_regular_file;
using platform::testing::read_file;
using platform::testing::write_file;

TEST(CopyRegularFile, ReplacesTheTargetWithTheSourcesBytesAndPermissions)
{
    platform::testing::temporary_folder folder;
    std::string bytes;
    // 300000 bytes cycling a to z, so a misplaced or lost chunk shows as a content mismatch.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>('a' + i % 26);
    const auto from = folder.file("from.bin");
    const auto to = folder.file("to.bin");
    write_file(from, bytes);
    ASSERT_EQ(::chmod(from.c_str(), 0640), 0);
    // The target is longer than the source, so it must be truncated, not overwritten in place.
    write_file(to, bytes + "longer than the source");
    ASSERT_FALSE(copy_regular_file(from, to));
    EXPECT_EQ(read_file(to), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(to.c_str(), &info), 0);
    // The mode 0640 comes from the source, not from the target's old mode.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(CopyRegularFile, AFailureCarriesItsOwnCause)
{
    platform::testing::temporary_folder folder;
    const auto from = folder.file("from.txt");
    write_file(from, "some bytes to copy");
    const struct {
        std::string from;
        std::string to;
        std::errc cause;
    } cases[] {
        {folder.file("missing.txt"), folder.file("to.txt"), std::errc::no_such_file_or_directory},
        {folder.path(), folder.file("to.txt"), std::errc::invalid_argument},
        {from, folder.file("missing/to.txt"), std::errc::no_such_file_or_directory},
        // A full disk is told as such, not as an input/output error.
        {from, "/dev/full", std::errc::no_space_on_device},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copy_regular_file(c.from, c.to), std::make_error_code(c.cause)) << c.from << " to " << c.to;
}

TEST(CopyRegularFile, KeepingTheTargetLeavesAnExistingFileAndNoFragment)
{
    platform::testing::temporary_folder folder;
    const auto from = folder.file("from.txt");
    const auto to = folder.file("to.txt");
    write_file(from, std::string(100000, 'x'));
    write_file(to, "mine");
    // Keep mode refuses an existing target with file_exists and leaves its content as it was.
    EXPECT_EQ(copy_regular_file(from, to, platform::files::existing_target::keep),
        std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read_file(to), "mine");

    const auto fresh = folder.file("fresh.txt");
    ASSERT_FALSE(copy_regular_file(from, fresh, platform::files::existing_target::keep));
    EXPECT_EQ(read_file(fresh), read_file(from));

    // A copy that runs out of room (here a file size limit, in a child so the limit stays
    // there) tells that cause and leaves no fragment.
    const auto cut = folder.file("cut.txt");
    // The fork keeps the ignored signal and the lowered limit in the child only.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // 4096 bytes is far below the 100000-byte source, so the copy must fail partway.
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto error = copy_regular_file(from, cut, platform::files::existing_target::keep);
        ::_exit(error == std::make_error_code(std::errc::file_too_large) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat info {};
    // lstat fails only when nothing, not even a link, is left at cut.
    EXPECT_NE(::lstat(cut.c_str(), &info), 0);
}
