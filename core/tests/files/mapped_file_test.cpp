/*
 * Checks mapped_file, which maps a whole regular file read-only and shows it through bytes(), and
 * which gives up its mapping when moved from or closed. Pages given back with release_before must
 * still read the same bytes afterwards. Empty, missing and non-regular paths fail to open, and a
 * failed open also closes the mapping held before.
 */
#include "core/files/mapped_file.h"
#include "platform/testing/temporary_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string_view>

namespace {

void write(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}

TEST(MappedFile, MapsTheWholeRegularFileReadOnly)
{
    platform::testing::temporary_folder folder;
    // The length is given so the NUL byte stays part of the string.
    const std::string bytes("a\0b\r\nc", 6);
    write(folder.file("x.txt"), bytes);
    core::files::mapped_file view;
    ASSERT_TRUE(view.open(folder.file("x.txt")));
    EXPECT_EQ(std::string_view(view.bytes().data(), view.bytes().size()), bytes);

    core::files::mapped_file moved = std::move(view);
    EXPECT_FALSE(view.is_open());
    EXPECT_EQ(moved.bytes().size(), 6u);
    moved.close();
    EXPECT_FALSE(moved.is_open());
    EXPECT_TRUE(moved.bytes().empty());
}

TEST(MappedFile, PagesGivenBackReadTheSameAgain)
{
    platform::testing::temporary_folder folder;
    std::string bytes;
    // Just over five 4096-byte pages are built, so the offsets fall inside later pages.
    for (int i = 0; bytes.size() < 5 * 4096 + 100; ++i)
        bytes += std::to_string(i) + ' ';
    write(folder.file("x.txt"), bytes);
    core::files::mapped_file view;
    ASSERT_TRUE(view.open(folder.file("x.txt")));
    // The offsets include the end and twice the size, which must be accepted without changing what
    // is read.
    for (const std::size_t offset : {std::size_t {0}, std::size_t {100}, std::size_t {3 * 4096 + 7}, bytes.size(),
             bytes.size() * 2}) {
        view.release_before(offset);
        EXPECT_EQ(std::string_view(view.bytes().data(), view.bytes().size()), bytes) << offset;
    }
}

TEST(MappedFile, RefusesEmptyMissingAndNonRegularFiles)
{
    platform::testing::temporary_folder folder;
    write(folder.file("empty.txt"), "");
    write(folder.file("full.txt"), "x");
    for (const std::string& path : {folder.file("empty.txt"), folder.file("missing.txt"), folder.path()}) {
        core::files::mapped_file view;
        // A good file is opened first, so the test shows that a failed open closes the earlier
        // mapping.
        ASSERT_TRUE(view.open(folder.file("full.txt")));
        EXPECT_FALSE(view.open(path)) << path;
        EXPECT_FALSE(view.is_open()) << path;
    }
}
