/*
 * Checks `picture_source_index` against `first_picture_by_source`, a walk over a `picture_map`
 * that serves as the reference. Each test asks the same list of sources of both and expects the
 * same id. The index is built from a map and must be told through `add(id)` after each write to
 * that map. The tests cover a mixed table, additions and replacements made after building, and
 * twenty thousand pictures where half share one source.
 */
#include "shell/documents/picture_source_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace shell;

namespace {

// Builds a map with one record per id from the given sources.
picture_map pictures_with(const std::vector<std::pair<std::int32_t, std::string>>& sources)
{
    picture_map pictures;
    for (const auto& [id, source] : sources)
        pictures[id] = construct_picture_record_from_source(source, "", 0);
    return pictures;
}

// The sources asked for in the tables: equal sources, whole components at the front, in the
// middle and at the end, both separators, names that only end alike, only separators.
const std::vector<std::string> questions {"a.gif", "/pics/a.gif", "pics/a.gif", "pics", "p", "nana.gif",
    "banana.gif", "x\\y.gif", "y.gif", "/", "//", "\\", "", "b/a.gif", "a.gif/", "/pics/", "new.gif"};

}

TEST(PictureSourceIndex, AnswersAsTheWalkOverTheMapDoes)
{
    // Ids are unordered, both separator styles and a doubled separator appear, and ids 4 and 8
    // share a source, so the lower id must answer.
    const picture_map pictures = pictures_with({{9, "/pics/banana.gif"}, {4, "/pics/a.gif"}, {7, "a.gif"},
        {2, "c:\\x\\y.gif"}, {5, "/pics//b/a.gif"}, {3, "pics"}, {8, "/pics/a.gif"}, {6, ""}, {1, "\\\\server\\a.gif"}});
    picture_source_index index(pictures);
    for (const auto& question : questions)
        EXPECT_EQ(index.find(question), first_picture_by_source(pictures, question)) << '"' << question << '"';
}

TEST(PictureSourceIndex, FollowsPicturesAddedAndReplacedDuringAScan)
{
    picture_map pictures = pictures_with({{3, "/pics/a.gif"}, {6, "/pics/a.gif"}, {8, "/other/b.gif"}});
    picture_source_index index(pictures);
    const auto agree = [&](const char* step) {
        for (const auto& question : questions)
            EXPECT_EQ(index.find(question), first_picture_by_source(pictures, question)) << step << ": \"" << question << '"';
    };
    agree("as built");

    pictures[5] = construct_picture_record_from_source("new.gif", "", 0);
    // Each map write is followed by `add` for the same id, which keeps the index in step.
    index.add(5);
    pictures[1] = construct_picture_record_from_source("/pics/a.gif", "", 0);
    index.add(1);
    agree("added");

    // Replaced under their ids: the first source's lowest id goes, the next one answers.
    pictures[1] = construct_picture_record_from_source("/elsewhere/x.gif", "", 0);
    index.add(1);
    pictures[3] = construct_picture_record_from_source("b/a.gif", "", 0);
    index.add(3);
    agree("replaced");
    // Id 1 has moved away and id 3 now ends only in "a.gif", so 6 is the lowest id still holding
    // "/pics/a.gif".
    EXPECT_EQ(index.find("/pics/a.gif"), 6);

    // And back again.
    pictures[3] = construct_picture_record_from_source("/pics/a.gif", "", 0);
    index.add(3);
    agree("replaced back");
    // Restoring id 3's source makes it the first again.
    EXPECT_EQ(index.find("/pics/a.gif"), 3);
}

TEST(PictureSourceIndex, ManyPicturesOfOneSourceAnswerTheirFirst)
{
    picture_map pictures;
    // Odd ids share "/w/spacer.gif" and even ids each have a distinct file.
    for (std::int32_t id = 1; id <= 20000; ++id)
        pictures[id] = construct_picture_record_from_source(id % 2 ? "/w/spacer.gif" : "/w/p" + std::to_string(id) + ".gif", "", 0);
    picture_source_index index(pictures);
    for (int lookup = 0; lookup < 20000; ++lookup)
        ASSERT_EQ(index.find("spacer.gif"), 1);
    EXPECT_EQ(index.find("/w/p20000.gif"), 20000);
    // "w" matches the directory component, so the lowest id, 1, answers.
    EXPECT_EQ(index.find("w"), 1);
}
