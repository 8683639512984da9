/*
 * Tests shared_text both as a string-like value and as shared storage. It covers empty texts and
 * texts with an embedded zero, assignment including self-assignment and moves, and pointer sharing
 * between record copies. It also checks the atomic count while copies are made and dropped on four
 * threads.
 */
#include "objects/object_records.h"
#include "objects/shared_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using shell::shared_text;

TEST(SharedText, ReadsComparesAndReplacesLikeAString)
{
    const shared_text empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty, "");
    // shared_text("") holds no block, yet it equals the default-made text.
    EXPECT_EQ(shared_text(""), empty);
    EXPECT_TRUE(shared_text(std::string()).empty());

    // The embedded zero counts in the size, and c_str still ends with a zero after the third byte.
    const std::string with_zero("a\0b", 3);
    const shared_text text(with_zero);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text.str(), with_zero);
    EXPECT_EQ(text, with_zero);
    EXPECT_NE(text, "a");
    EXPECT_EQ(text.c_str()[3], '\0');

    shared_text copy = text;
    copy = "other";
    EXPECT_EQ(copy, "other");
    EXPECT_EQ(text, with_zero); // the copy's new value leaves the text it shared alone
    const shared_text& same = copy;
    // Self-assignment through a reference: retain runs before release, so the block survives.
    copy = same;
    EXPECT_EQ(copy, "other");
    shared_text moved = std::move(copy);
    EXPECT_EQ(moved, "other");
    moved = shared_text();
    EXPECT_TRUE(moved.empty());
}

// Copying a record into the referenced objects costs a pointer per text, not the text.
TEST(SharedText, CopiesOfARecordShareTheirTexts)
{
    const auto record = shell::construct_clickto_record_from_link("http://h/very/long/path/to/the/page.htm", 1);
    const auto copy = record;
    EXPECT_EQ(copy, record);
    // Equal c_str pointers show one shared block, not merely equal contents.
    EXPECT_EQ(copy.file.source.c_str(), record.file.source.c_str());
    EXPECT_EQ(copy.file.title.c_str(), record.file.title.c_str());
    EXPECT_EQ(copy.target.c_str(), record.target.c_str());
    // Eight texts of one pointer each, plus the integer fields and padding, must fit in 96 bytes.
    EXPECT_LE(sizeof(shell::clickto_record), 96u);
}

// Broadcast jobs read records on worker threads while the dictionary copies and drops them.
TEST(SharedText, CopiesMadeAndDroppedOnSeveralThreadsKeepTheText)
{
    const shared_text text("http://www.example.com/pictures/a-long-name.gif");
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&text] {
            for (int i = 0; i < 20000; ++i) {
                // Each pass adds two references and drops them. A lost count could free the block
                // while `text` still holds it, which the size check or the final comparison would
                // catch.
                shared_text copy = text;
                shared_text other = copy;
                copy = shared_text();
                if (other.size() != text.size())
                    std::abort();
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(text, "http://www.example.com/pictures/a-long-name.gif");
}
