/*
 * Tests how a document's file locations follow from its path. document_base_path resolves the path
 * and removes its extension. message_part_path and manifest_path place files under a data folder,
 * using a flat name that percent-encodes the base, and companion_folder appends "_files". The
 * tests also cover recovering the base from a part path, shortening flat names that are too long,
 * and ensure_anchor's placeholder file.
 */
#include "shell/documents/document_layout.h"

#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(document_layout, places_follow_from_the_base_path)
{
    struct case_row {
        const char* file;
        const char* base;
        const char* body_parts;
        const char* companion;
    };
    // Relative paths resolve against "/cwd", "." and ".." segments and doubled slashes fold away,
    // and the extension is removed, so "x/../y/./m.greetings" gives "/cwd/y/m". In the flat name,
    // "/", "\", ":" and "." are encoded, so "C:\a.b\m" gives "C%3A%5Ca%2Eb%5Cm".
    const case_row rows[] = {
        {"/home/u/a.b/m.htm", "/home/u/a.b/m", "D/%2Fhome%2Fu%2Fa%2Eb%2Fm.dndtf", "/home/u/a.b/m_files"},
        {"C:\\a.b\\m.htm", "C:\\a.b\\m", "D/C%3A%5Ca%2Eb%5Cm.dndtf", "C:\\a.b\\m_files"},
        {"./m.htm", "/cwd/m", "D/%2Fcwd%2Fm.dndtf", "/cwd/m_files"},
        {"x/../y/./m.greetings", "/cwd/y/m", "D/%2Fcwd%2Fy%2Fm.dndtf", "/cwd/y/m_files"},
        {"/a//b/m", "/a/b/m", "D/%2Fa%2Fb%2Fm.dndtf", "/a/b/m_files"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        auto base = document_base_path(row.file, "/cwd");
        EXPECT_EQ(base, row.base);
        EXPECT_EQ(message_part_path(base, 3, "D"), row.body_parts);
        EXPECT_EQ(companion_folder(base), row.companion);
        // The manifest path is the body-parts path with ".dndtf" (six characters) replaced by
        // ".objects".
        auto manifest = std::string(row.body_parts);
        manifest.replace(manifest.size() - 6, 6, ".objects");
        EXPECT_EQ(manifest_path(base, "D"), manifest);
    }
    // Part 1 lies in the companion folder's Message_Files, part 3 lies in the data folder, and
    // part 4 is out of range and gives an empty path.
    EXPECT_EQ(message_part_path("/f/s", 1, "D"), "/f/s_files/Message_Files/Message_Body-AOL.htm");
    EXPECT_EQ(message_part_path("/f/s", 4, "D"), "");
}

TEST(document_layout, base_from_a_part_path)
{
    // The base is recovered by dropping "_files", Message_Files and the part name, with either
    // kind of separator. A path outside Message_Files, or one with no "_files" folder before it,
    // gives "".
    EXPECT_EQ(document_base_from_part_path("/f/news_files/Message_Files/Message_Body.htm"), "/f/news");
    EXPECT_EQ(document_base_from_part_path("C:\\f\\news_files\\Message_Files\\Message_Body.txt"), "C:\\f\\news");
    EXPECT_EQ(document_base_from_part_path("/f/news_files/Message_Files/Message_Body-AOL.htm"), "/f/news");
    EXPECT_EQ(document_base_from_part_path("/f/news_files/Pull_Files/a.gif"), "");
    EXPECT_EQ(document_base_from_part_path("/Message_Files/Message_Body.htm"), "");
}

TEST(document_layout, a_base_too_long_for_a_flat_name_is_cut_and_ends_in_a_hash_of_the_whole_path)
{
    // "/" and "." take three characters each in the flat name.
    const std::string folder = "/home/ann/" + std::string(240, 'a') + "/x.y";
    // The encoded form of this path is longer than the limit, so the flat name is cut.
    const auto flat = flat_document_name(folder + "/news");
    ASSERT_TRUE(flat);
    // Even with the longest suffix and temporary name added, the result is exactly 255 characters
    // long.
    EXPECT_EQ(flat->size() + std::string(".objects.new.tmp-XXXXXX").size(), 255u)
        << "a name fits a file name, suffixes and temporary names too";
    EXPECT_EQ(flat->rfind("%2Fhome%2Fann%2F", 0), 0u);
    // The '~' sits 17 characters from the end, so 16 characters follow it.
    EXPECT_EQ((*flat)[flat->size() - 17], '~');
    EXPECT_EQ(flat_document_name(folder + "/news"), flat) << "found again by encoding";
    // Paths that differ only near their end must still get different flat names.
    EXPECT_NE(flat_document_name(folder + "/newt"), flat) << "paths that share their start differ";
    const auto files = document_files_for(folder + "/news", ".htm", "D");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->body_parts, "D/" + *flat + ".dndtf");
    EXPECT_EQ(files->companion, folder + "/news_files");
    EXPECT_EQ(message_part_path(folder + "/news", 3, "D"), files->body_parts);

    // A name that fits keeps the plain naming, decodable as before.
    EXPECT_EQ(flat_document_name("/a.b/m"), "%2Fa%2Eb%2Fm");
    // An empty path has no flat name.
    EXPECT_FALSE(flat_document_name(""));
}

TEST(document_layout, ensure_anchor_writes_the_placeholder_only_when_missing)
{
    platform::testing::temporary_folder root;
    // A missing file gets the placeholder text, an existing file is left untouched, and a path in
    // a missing folder fails.
    EXPECT_TRUE(ensure_anchor(root.file("m.htm")));
    EXPECT_EQ(platform::testing::read_file(root.file("m.htm")), "to be deleted");
    platform::testing::write_file(root.file("n.htm"), "<html>saved</html>");
    EXPECT_TRUE(ensure_anchor(root.file("n.htm")));
    EXPECT_EQ(platform::testing::read_file(root.file("n.htm")), "<html>saved</html>");
    EXPECT_FALSE(ensure_anchor(root.file("no/such/folder/m.htm")));
}

}
}
