/*
 * Checks spilled_text, which takes text written in pieces, holds it in a file under the program's
 * temporary folder, and after finish() gives it back whole from text(). The fixture points the
 * temporary root at a fresh folder so that the spill files can be counted, and it restores the
 * saved environment afterwards. The tests require finish() to return false before reading and
 * require the file to go when the object is destroyed.
 */
#include "core/files/file_path.h"
#include "core/files/spilled_text.h"
#include "core/util/program_environment.h"
#include "platform/testing/temporary_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// The program's temporary folder in a folder of the test's own, as it was afterwards.
class spilled_text_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only temp_root changes; every other setting stays as it was saved.
        auto environment = saved_;
        environment.temp_root = root_.path();
        core::install_program_environment(environment);
    }
    void TearDown() override { core::install_program_environment(saved_); }

    // Regular files are counted at any depth, since the spill file may sit in a subfolder of the
    // root.
    std::size_t files_in_temp() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path()))
            count += entry.is_regular_file();
        return count;
    }

private:
    platform::testing::temporary_folder root_;
    // saved_ is set when the fixture is constructed, before SetUp replaces the environment, so
    // TearDown restores the original.
    core::program_environment saved_ = core::current_program_environment();
};

}

TEST_F(spilled_text_fixture, TextWrittenInPiecesReadsBackWholeAndItsFileGoesWithIt)
{
    std::string text;
    // Just over three pages, written in 1000-byte pieces, so that pieces cross page boundaries.
    for (int i = 0; text.size() < 3 * 4096 + 17; ++i)
        text += std::to_string(i) + ' ';
    {
        core::files::spilled_text spilled;
        for (std::size_t at = 0; at < text.size(); at += 1000)
            spilled.write(std::string_view(text).substr(at, 1000));
        ASSERT_FALSE(spilled.finish());
        EXPECT_EQ(spilled.size(), text.size());
        EXPECT_EQ(spilled.text(), text);
        // Exactly one file exists while the object lives; after the block, none is left.
        EXPECT_EQ(files_in_temp(), 1u);
        // What was given back reads the same.
        spilled.release_before(2 * 4096 + 5);
        EXPECT_EQ(spilled.text(), text);
    }
    EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(spilled_text_fixture, NothingWrittenReadsAsEmpty)
{
    core::files::spilled_text spilled;
    // An empty write followed by finish() reads back as empty text.
    spilled.write("");
    ASSERT_FALSE(spilled.finish());
    EXPECT_EQ(spilled.text(), "");
}
