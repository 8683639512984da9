/*
 * Checks how the link analyzer removes object markers from a page body. find_object_markers finds
 * empty anchors whose quorbis_id names an object, together with a comment directly after them, and
 * also stray </!> tags. for_each_kept_part yields the text between the markers, and
 * forget_marked_objects reports the marked objects to a marker_dictionary. strip_object_markers
 * cuts the markers from a string in place and reports to the dictionary as it does so.
 */
#include "core/markup/link_analyzer.h"
#include "core/vocab/object_kinds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Logs every removal call in order as kind, document kind and number, so one string comparison
// checks both the calls and their arguments.
struct recording_dictionary : core::marker_dictionary {
    std::string removed;
    void remove_pull_file(int document_kind, int number) override
    {
        removed += "pull " + std::to_string(document_kind) + "/" + std::to_string(number) + ";";
    }
    void remove_click_to(int document_kind, int number) override
    {
        removed += "clickto " + std::to_string(document_kind) + "/" + std::to_string(number) + ";";
    }
};

}

TEST(ObjectMarkers, CutsMarkerSpans)
{
    struct row {
        std::string body;
        std::string expected;
        std::string removed;
    };
    // The rows cover these cases. Only an empty anchor is cut. An anchor with text, with no
    // quorbis_id, or with id or NAME is kept. The id matches whatever its case, and duplicate
    // attributes are tolerated. A comment after a space stays in the body. A picture marker is cut
    // without a dictionary call.
    const row rows[] = {
        {"<A quorbis_id='pullfile3'></A><!--x-->text", "text", "pull 1/3;"},
        {"<A quorbis_id=pullfile3>link</A>", "<A quorbis_id=pullfile3>link</A>", ""},
        {"<A href=x></A>", "<A href=x></A>", ""},
        {"a</!>b", "ab", ""},
        {"plain <b>body</b>", "plain <b>body</b>", ""},
        {"x<A  quorbis_id=\"PULLFILE3\"  href=\"\"  href=\"\" ></A>y", "xy", "pull 1/3;"},
        {"x<a quorbis_id=clickto7 x=\"\"></a > <!-- c -->y", "x <!-- c -->y", "clickto 1/7;"},
        {"x<a quorbis_id=picture2></a><!--m-->y", "xy", ""},
        // An empty anchor that names a place in the page is a link's target, not a marker:
        // an imported page's "<a id=t></a>" keeps its place and the marker after it.
        {"<!--s--><a id=\"t\" quorbis_id=\"hyperlink2\"></a><!--e-->Target",
            "<!--s--><a id=\"t\" quorbis_id=\"hyperlink2\"></a><!--e-->Target", ""},
        {"<a NAME=n quorbis_id=clickto4></a>x", "<a NAME=n quorbis_id=clickto4></a>x", ""},
        {"1<a quorbis_id=clickto1></a>2<a quorbis_id=pullfile9></a><!---->3</!>4", "1234",
            "clickto 1/1;pull 1/9;"},
    };
    for (const auto& r : rows) {
        recording_dictionary dictionary;
        std::string body = r.body;
        // The document kind given here, 1, is what the dictionary receives alongside each object
        // number.
        core::strip_object_markers(body, 1, dictionary);
        EXPECT_EQ(body, r.expected) << r.body;
        EXPECT_EQ(dictionary.removed, r.removed) << r.body;
    }
}

TEST(ObjectMarkers, ALargeBodyIsReadInPiecesAndCutAsAWhole)
{
    // Markers on both sides of each megabyte, one of them read across the boundary.
    const std::string marker = "<A quorbis_id=\"pullfile3\"></A><!--m-->";
    std::string body;
    std::string expected;
    for (const std::size_t boundary : {std::size_t {1} << 20, std::size_t {2} << 20}) {
        // Each filler ends ten bytes before the next megabyte mark, so each marker begins just
        // before that mark and runs across it.
        const std::string filler(boundary - body.size() - 10, 'x');
        body += filler + marker;
        expected += filler;
    }
    body += "end";
    expected += "end";
    std::vector<std::size_t> heard;
    // After each piece, the callback receives the count of bytes read so far. The first count is
    // one megabyte, the last is the whole size, and the counts never go down.
    const auto markers = core::find_object_markers(body, [&heard](std::size_t read) { heard.push_back(read); });
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(heard.front(), std::size_t {1} << 20);
    EXPECT_EQ(heard.back(), body.size());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    std::string kept;
    core::for_each_kept_part(body, markers, [&kept](std::string_view part) { kept += part; });
    EXPECT_EQ(kept, expected);
    recording_dictionary dictionary;
    // Both markers name pullfile3, and each is reported, so a repeated object number is reported
    // again.
    core::forget_marked_objects(markers, 0, dictionary);
    EXPECT_EQ(dictionary.removed, "pull 0/3;pull 0/3;");
    // Stripping in place gives the same text as joining the kept parts.
    core::strip_object_markers(body, 0, dictionary);
    EXPECT_EQ(body, expected);
}

TEST(ObjectMarkers, ObjectIdsSplitAtTheFirstDigit)
{
    struct row {
        std::string value;
        core::object_kind kind;
        int number;
    };
    const row rows[] = {
        {"picture12", core::picture, 12},
        {"PICTURE3", core::picture, 3},
        {"sendfriend4", core::sendfriend, 4},
        {"PullFile7x", core::pullfile, 7},
        {"clickto", core::unknown, 0},
        {"", core::unknown, 0},
        {"thing5", core::unknown, 5},
        {"unknown5", core::unknown, 5},
        {"picture2147483647", core::picture, 2147483647},
        {"picture2147483648", core::unknown, 0},
        {"pullfile99999999999999999999", core::unknown, 0},
    };
    for (const auto& r : rows) {
        // The letters before the first digit choose the kind, whatever their case. The digits give
        // the number, and anything after them is ignored, as in PullFile7x. An unknown word still
        // keeps its number. A missing number gives 0. A number past 2147483647 makes the whole id
        // unknown with number 0.
        const core::object_id id = core::parse_object_id(r.value);
        EXPECT_EQ(id.kind, r.kind) << r.value;
        EXPECT_EQ(id.number, r.number) << r.value;
    }
    int number = -1, kind = -1;
    // This overload writes the number and kind into int outputs.
    core::parse_object_id("mailto5", number, kind);
    EXPECT_EQ(kind, core::mailto);
    EXPECT_EQ(number, 5);
    // object_kind_words is indexed by kind and holds each kind's lowercase word.
    EXPECT_EQ(core::object_kind_words[core::hyperlink], "hyperlink");
}
