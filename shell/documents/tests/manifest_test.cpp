/*
 * Tests the manifest text that records, for body kinds 0 to 2, a message's pictures, flash files,
 * pull files and click-to records, followed by its push files. The helpers write all three kinds
 * into one file in kind order, and read them back with the same pull and push folders and one set
 * of name counters. Written text is compared with golden files. Reading is checked for file paths
 * moved into the message's folders, for the version rule that picks which kinds are read, and for
 * counters that only rise. Building the manifest path and a write whose folder is missing are
 * covered too.
 */
#include "core/errors/errors.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"
#include "shell/documents/manifest.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::testing::read_file;
using platform::testing::write_file;

namespace {

const shell::program_version version {3, 4, 0, 1};

// Golden files lie in the folder named by the DOCUMENTS_TEST_DATA macro, and each comparison is
// byte for byte, line ends included.
std::string golden(const char* name)
{
    return read_file(std::string(DOCUMENTS_TEST_DATA) + "/" + name);
}

// Each call appends its section after what the file already holds, as the large-section test
// shows, so a fresh file ends up with kinds 0, 1 and 2 in that order; every call gets the same
// push list.
void write_all_kinds(const std::string& path, const std::array<shell::object_maps, 3>& maps,
    const std::vector<shell::push_file_record>& push)
{
    for (int kind = 0; kind < 3; ++kind)
        shell::write_manifest(kind, path, maps[static_cast<std::size_t>(kind)], push, version);
}

// Every kind is read with the same pull and push folders, push vector and counters; although all
// three calls share the vector, the round trip below ends with one push record.
std::array<shell::object_maps, 3> read_all_kinds(const std::string& path, std::vector<shell::push_file_record>& push,
    core::object_name_counters& counters)
{
    std::array<shell::object_maps, 3> maps;
    for (int kind = 0; kind < 3; ++kind)
        shell::read_manifest(kind, "/msg/Pull_Files", "/msg/Push_Files", path, maps[static_cast<std::size_t>(kind)], push,
            counters);
    return maps;
}

// Leaves the copy folder empty, the field that reading does not restore, so records built here
// compare equal to what is read.
shell::picture_record picture(const char* title, int pulled, const char* source, const char* alt)
{
    shell::picture_record record;
    record.title = title;
    record.pulled = pulled;
    record.source = source;
    record.alternate_text = alt;
    return record;
}

// The fourth member is left value-initialised.
shell::object_record file(const char* title, int pulled, const char* source)
{
    return {title, pulled, source, {}};
}

}

// With empty maps and no push files the writer still emits every section's skeleton, and the three
// kinds together come to 33 lines.
TEST(ManifestWriter, AnEmptyMessageWritesThirtyThreeLines)
{
    platform::testing::temporary_folder folder;
    const auto path = folder.file("m.objects");
    write_all_kinds(path, {}, {});
    const auto text = read_file(path);
    EXPECT_EQ(text, golden("empty_message.objects"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
}

TEST(ManifestWriter, EveryRecordKindWritesAndReadsBack)
{
    std::array<shell::object_maps, 3> maps;
    auto& html = maps[0];
    // The CR and the LF of this alternate text are each read back as one blank, giving "Our
    // offer" with two blanks.
    html.pictures[3] = picture("photo.jpg", 0, "/work/photo.jpg", "Our\r\noffer");
    html.pictures[3].copy_folder = "/work";
    html.pictures[7] = picture("logo.gif", 1, "http://www.example.com/img/logo.gif", "Logo");
    html.flashfiles[2] = file("movie.swf", 0, "/work/movie.swf");
    html.pullfiles[4] = {file("report.pdf", 0, "/work/report.pdf"),
        picture("icon.gif", 1, "http://www.example.com/icon.gif", "Get it"), 1};
    shell::clickto_record clickto;
    // Assigning through the base reference fills the pull-file part of the click-to record; the
    // target is the only member of its own that is set.
    static_cast<shell::pullfile_record&>(clickto)
        = {file("clickto5.htm", 0, "/work/clickto5.htm"), picture("go.gif", 0, "/work/go.gif", "Go"), 0};
    clickto.target = "http://www.example.com/offer";
    html.clicktos[5] = clickto;
    // A Windows-style source also loses its folder on reading, and only banner.png is joined to
    // the pull folder.
    maps[1].pictures[1] = picture("banner.png", 0, "C:\\Pics\\banner.png", "Banner");
    // The blank in this push path survives the move into the push folder.
    const std::vector<shell::push_file_record> push {{"/home/u/price list.xls", false}};

    platform::testing::temporary_folder folder;
    const auto path = folder.file("m.objects");
    write_all_kinds(path, maps, push);
    EXPECT_EQ(read_file(path), golden("all_kinds.objects"));

    // Read back, files that travel with the message lie in the message's folders; the copy
    // folder is not kept and a line break in a text has become a blank.
    core::object_name_counters counters;
    std::vector<shell::push_file_record> read_push;
    const auto read = read_all_kinds(path, read_push, counters);
    auto expected = maps;
    // Only sources with pulled 0 move into the pull folder; the pulled picture 7 and the pull
    // file's picture keep their web addresses, so they need no change here.
    expected[0].pictures[3] = picture("photo.jpg", 0, "/msg/Pull_Files/photo.jpg", "Our  offer");
    expected[0].flashfiles[2].source = "/msg/Pull_Files/movie.swf";
    expected[0].pullfiles[4].file.source = "/msg/Pull_Files/report.pdf";
    expected[0].clicktos[5].file.source = "/msg/Pull_Files/clickto5.htm";
    expected[0].clicktos[5].picture.source = "/msg/Pull_Files/go.gif";
    expected[1].pictures[1].source = "/msg/Pull_Files/banner.png";
    EXPECT_EQ(read, expected);
    ASSERT_EQ(read_push.size(), 1u);
    EXPECT_EQ(read_push[0].path, "/msg/Push_Files/price list.xls");
    // Reading raises each counter to the highest id met in any kind: picture ids 3, 7 and 1 give
    // 7, and the single click-to id gives 5.
    EXPECT_EQ(counters.value(core::picture), 7);
    EXPECT_EQ(counters.value(core::clickto), 5);

    // Written again from what was read, the same text.
    const auto again = folder.file("again.objects");
    // Identical text shows that the writer already turns line breaks into blanks and writes the
    // same thing for a local source in /work as for one in the pull folder.
    write_all_kinds(again, read, read_push);
    EXPECT_EQ(read_file(again), read_file(path));
}

// A section far larger than the pieces it is appended in is the formatted section, after what
// the file held.
TEST(ManifestWriter, ALargeSectionIsAppendedAsItIsFormatted)
{
    platform::testing::temporary_folder folder;
    const auto path = folder.file("m.objects");
    write_file(path, "before\n");
    shell::object_maps maps;
    // 3000 records, each with a CR LF in its source, make a section well over 128 KiB, so the
    // appended pieces must join into exactly the formatted text.
    for (int id = 1; id <= 3000; ++id)
        maps.pictures[id] = picture(("p" + std::to_string(id) + ".gif").c_str(), 0, "/pictures/a\r\nb.gif", "alt text");
    shell::write_manifest(0, path, maps, {{"/push/one.pdf"}}, version);
    // format_manifest_section must build the very text that write_manifest appended after
    // "before".
    const auto formatted = shell::format_manifest_section(0, maps, {{"/push/one.pdf"}}, version);
    EXPECT_GT(formatted.size(), std::size_t {128 * 1024});
    EXPECT_EQ(read_file(path), "before\n" + formatted);
}

TEST(ManifestReading, VersionsSteerWhichKindsAreRead)
{
    platform::testing::temporary_folder folder;
    // One picture in the html block with id 1 and one in the htmllite block with id 2; each row
    // says how many of them are read.
    const std::string blocks = "<html>\n<pictures>\n<pic>\na.gif\na.gif\nFALSE\nA\n1\n</pic>\n</pictures>\n</html>\n"
                               "<htmllite>\n<pictures>\n<pic>\nb.gif\nb.gif\nFALSE\nB\n2\n</pic>\n</pictures>\n</htmllite>\n";
    struct row {
        std::string text;
        std::size_t html;
        std::size_t lite;
    } rows[] = {
        {"2.9.0.0\n" + blocks, 1, 0},
        {"3.0.0.0\n" + blocks, 1, 1},
        {"3\n" + blocks, 1, 1},
        {blocks, 1, 0}, // a first line that is no version reads as version 0
    };
    for (const auto& r : rows) {
        const auto path = folder.file("m.objects");
        // Every row overwrites the same file, so each read sees only that row's text.
        write_file(path, r.text);
        core::object_name_counters counters;
        std::vector<shell::push_file_record> push;
        const auto maps = read_all_kinds(path, push, counters);
        EXPECT_EQ(maps[0].pictures.size(), r.html) << r.text;
        EXPECT_EQ(maps[1].pictures.size(), r.lite) << r.text;
    }

    core::object_name_counters counters;
    std::vector<shell::push_file_record> push;
    // A file that does not exist is no error, and every map of every kind stays empty.
    const auto missing = read_all_kinds(folder.file("none.objects"), push, counters);
    EXPECT_EQ(missing, (std::array<shell::object_maps, 3> {}));
}

TEST(ManifestReading, ReopeningNeverLowersTheCounters)
{
    platform::testing::temporary_folder folder;
    const auto path = folder.file("m.objects");
    write_file(path, "3.4.0.1\n<html>\n<pictures>\n<pic>\na.gif\na.gif\nFALSE\nA\n12\n</pic>\n</pictures>\n</html>\n");
    core::object_name_counters counters;
    // A counter already above the file's ids stays where it is: 50 beats 12, so the next picture
    // name is picture51.
    counters.raise_to_at_least(core::picture, 50);
    std::vector<shell::push_file_record> push;
    read_all_kinds(path, push, counters);
    EXPECT_EQ(core::make_new_object_name(counters, core::picture), "picture51");
    counters.reset(); // File New
    // After the reset the same read sets the counters from the file alone, and the next sendfriend
    // name comes out one past the file's id 12.
    read_all_kinds(path, push, counters);
    EXPECT_EQ(core::make_new_object_name(counters, core::sendfriend), "sendfriend13");
}

// The pull folder's trailing _files/Pull_Files is dropped, each slash, backslash and colon is
// percent-encoded, .objects is added and the name goes into the dictionaries folder, which the
// call creates. A pull folder spelt in lower case is not dropped, so its whole path goes into the
// name.
TEST(ManifestPath, FlatNameOfTheMessageInTheDictionariesFolder)
{
    platform::testing::temporary_folder folder;
    const auto dictionaries = folder.file("dictionaries");
    EXPECT_EQ(shell::make_manifest_path("/home/u/Mail/offer_files/Pull_Files", dictionaries),
        dictionaries + "/%2Fhome%2Fu%2FMail%2Foffer.objects");
    EXPECT_TRUE(std::filesystem::is_directory(dictionaries));
    EXPECT_EQ(shell::make_manifest_path("C:\\Mail\\offer_files\\Pull_Files", dictionaries),
        dictionaries + "/C%3A%5CMail%5Coffer.objects");
    EXPECT_EQ(shell::make_manifest_path("/m/offer_files/pull_files", dictionaries),
        dictionaries + "/%2Fm%2Foffer_files%2Fpull_files.objects");
}

TEST(ManifestWriter, AFailedWriteIsReported)
{
    platform::testing::temporary_folder folder;
    // The target's folder does not exist, so the write throws instead of failing quietly.
    EXPECT_THROW(shell::write_manifest(0, folder.file("missing/m.objects"), {}, {}, version), hevtools::win32api_error);
}
