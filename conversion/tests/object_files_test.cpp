/*
 * Tests the conversion helpers that build click-to redirect pages and that place object files in a
 * work folder. The first tests call pure functions: they turn an address into a page's base name,
 * and they build the refresh page's text. The ObjectFiles fixture adds source folders a and b and
 * a work folder under the ProgramFolders root. Its tests copy, take, move and update records
 * there, then check file names, file contents, and that a failed call leaves the record as it was.
 */
#include "conversion/objects/clickto_page.h"
#include "conversion/objects/object_files.h"
#include "core/files/file_path.h"
#include "core/tests/files/files_fixture.h"

#include <filesystem>
#include <sys/stat.h>

using namespace conversion;

namespace {

// Counts matches that may overlap, because each search restarts one byte after the last match. For
// example, "aa" occurs twice in "aaa".
int count_of(const std::string& text, const std::string& what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The content attribute of the page's one refresh META.
std::string refresh_content(const std::string& page)
{
    // The 9 skips the length of content=" so that start lands on the value's first byte. The value
    // ends at the first "> after it.
    auto start = page.find("content=\"") + 9;
    return page.substr(start, page.find("\">", start) - start);
}

}

// The rows show the rules. Surrounding spaces are trimmed, a scheme becomes "http-", a .html or
// .HTM ending is dropped, and other punctuation or control bytes become '-'. A long address, or
// one that starts with "//", gets a "clickto<number>_" prefix and is cut to 38 bytes.
TEST(ClicktoPage, BaseNamesFollowTheAddressWithinThirtyEightBytes)
{
    // 7 + 53 = 60 bytes. With "clickto3_" (9 bytes), only 29 bytes of "http-aaa..." fit in 38.
    const std::string sixty = "http://" + std::string(53, 'a');
    std::string wide = "http://";
    // Appends 30 copies of the two-byte é, so the address is 67 bytes long.
    for (int i = 0; i < 30; ++i)
        wide += "\xC3\xA9";
    struct row {
        std::string address;
        int number;
        std::string base;
    } rows[] = {
        {"  www.example.com ", 1, "http-www.example.com"},
        {"http://a.com/page.html", 1, "http-a.com-page"},
        {"http://a.com/x.HTM", 1, "http-a.com-x"},
        {"http://a.com/q?x=1&y=\"2\"", 1, "http-a.com-q-x=1-y=-2-"},
        {sixty, 3, "clickto3_" + ("http-" + std::string(53, 'a')).substr(0, 29)},
        {"//host/x", 2, "clickto2_--host-x"},
        {"//" + std::string(30, 'b'), 4, ("clickto4_--" + std::string(30, 'b')).substr(0, 38)},
        {"a\r\nb", 1, "http-a--b"},
        {"../../etc/passwd", 1, "http-..-..-etc-passwd"},
        {"a.com/\"><b>x</b>", 1, "http-a.com----b-x--b-"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(clickto_base_name(r.address, r.number), r.base) << r.address;
    // A cut never splits a character.
    const auto cut = clickto_base_name(wide, 10);
    EXPECT_EQ(cut, "clickto10_http-" + wide.substr(7, 22));
}

TEST(ClicktoPage, PageRefreshesToTheTargetAndShowsIt)
{
    // The struct gives the refresh delay and the text around the target. The refresh URL escapes
    // ';' as %3B so that it cannot end the URL early, and '&' becomes &amp; in both places.
    const auto page = clickto_page_text("http://example.com/a;b?x=1&y=2", {5, "Please wait for page", "to load..."});
    EXPECT_EQ(page,
        "<html>\n<head>\n"
        "   <meta http-equiv=\"refresh\" content=\"5;URL=http://example.com/a%3Bb?x=1&amp;y=2\">\n"
        "</head><body>Please wait for page http://example.com/a;b?x=1&amp;y=2 to load...\n</body></html>");
}

TEST(ClicktoPage, ATargetBeyondAsciiRefreshesThroughItsEscapedBytes)
{
    // Bytes beyond ASCII are percent-escaped in the refresh URL only. The body text keeps the raw
    // UTF-8.
    const auto page = clickto_page_text("http://example.com/\xC3\xBC" "ber?q=\xE2\x82\xAC", {1, "Please wait for page", "to load..."});
    EXPECT_NE(page.find("content=\"1;URL=http://example.com/%C3%BCber?q=%E2%82%AC\">"), std::string::npos) << page;
    EXPECT_NE(page.find("Please wait for page http://example.com/\xC3\xBC" "ber?q=\xE2\x82\xAC to load..."), std::string::npos)
        << "the visible text keeps the characters";
}

TEST(ClicktoPage, HostileTargetsStayInsideTheirPlaces)
{
    // Each target tries to leave the attribute, open a tag, add a second URL to the refresh, or
    // break a line.
    for (std::string target : {"x\" onload=\"alert(1)", "<script>alert(1)</script>", "a;URL=http://evil/",
             "a\r\n<meta http-equiv=refresh content=0>", "it's"}) {
        const auto page = clickto_page_text(target, {1, "w", "l"});
        EXPECT_EQ(count_of(page, "<meta"), 1) << page;
        // Seven '<' belong to the seven fixed tags, so any '<' from the target must have been
        // escaped.
        EXPECT_EQ(count_of(page, "<"), 7) << page; // html head meta /head body /body /html
        const auto content = refresh_content(page);
        // The search starts at 2 to skip the "1;" delay separator. After that, no quote, angle
        // bracket, semicolon or line break may remain.
        EXPECT_EQ(content.find_first_of("\"'<>;\r\n", 2), std::string::npos) << content;
    }
}

class ObjectFiles : public ProgramFolders {
protected:
    void SetUp() override
    {
        ProgramFolders::SetUp();
        // Folders a and b hold originals under clashing names; work receives the copies.
        for (const char* folder : {"a", "b", "work"})
            ::mkdir(root.file(folder).c_str(), 0700);
        work = root.file("work");
    }
    // A placed object's path wraps its name in a "[pull name=...]" placeholder inside work.
    std::string in_work(const std::string& name) { return work + "/[pull name=" + name + "]"; }
    // Writes content at a path under root and returns that full path.
    std::string made(const std::string& name, const std::string& content)
    {
        write_file(root.file(name), content);
        return root.file(name);
    }

    std::string work;
};

TEST_F(ObjectFiles, CopiesAreNamedSafelyAndOnePerObject)
{
    struct row {
        std::string file;
        std::string name;
    } rows[] = {
        {"a/my logo&%#^{}`][.gif", "my_logo_________.gif"},
        {"a/[pull name=x y.gif]", "x_y.gif"},
        {"a/plain.png", "plain.png"},
    };
    for (const auto& r : rows) {
        // The content is the relative path, so reading the copy shows which original it came from.
        auto record = shell::construct_object_record_from_source(made(r.file, r.file), 0);
        EXPECT_EQ(copy_object_file(record, work), in_work(r.name));
        EXPECT_EQ(record.title, r.name);
        EXPECT_EQ(record.copy_folder, work);
        EXPECT_EQ(read_file(record.source.str()), r.file);
    }
    // With no file name, the name is "untitled" plus the number in upper-case hex: 0xAB gives
    // "untitledAB".
    EXPECT_EQ(stored_object_name("/a/", 0xAB), "untitledAB");

    // Two files of one name from two folders keep two copies.
    auto first = shell::construct_object_record_from_source(made("a/logo.gif", "A"), 0);
    auto second = shell::construct_object_record_from_source(made("b/logo.gif", "B"), 0);
    copy_object_file(first, work);
    copy_object_file(second, work);
    EXPECT_EQ(first.title, "logo.gif");
    // The second logo.gif gets "_2" before its extension, so the first copy is not overwritten.
    EXPECT_EQ(second.title, "logo_2.gif");
    EXPECT_EQ(read_file(first.source.str()), "A");
    EXPECT_EQ(read_file(second.source.str()), "B");
    // Placing a copy again is no new copy.
    auto again = first;
    // The record already points into work, so the same source comes back and no numbered name is
    // taken.
    EXPECT_EQ(copy_object_file(again, work), first.source);
    EXPECT_EQ(again.title, "logo.gif");

    // A pulled object stays where it is.
    auto pulled = shell::construct_object_record_from_source("http://example.com/far.gif", 1);
    // With 1 as the last argument, the web address stays the source; only the title is taken from
    // its last segment.
    EXPECT_EQ(copy_object_file(pulled, work), "http://example.com/far.gif");
    EXPECT_EQ(pulled.title, "far.gif");
    // An address that travels with the message takes its name in the folder, for the
    // download that fetches it; nothing is copied.
    auto travelling = shell::construct_object_record_from_source("http://example.com/pics/near.gif", 0);
    // With 0, the record's source becomes the work path for that name, but no file is created
    // there.
    EXPECT_EQ(copy_object_file(travelling, work), in_work("near.gif"));
    EXPECT_EQ(travelling.title, "near.gif");
    EXPECT_FALSE(std::filesystem::exists(travelling.source.str()));
}

TEST_F(ObjectFiles, ATakenFileMovesInUnderTheNameACopyWouldGet)
{
    auto kept = shell::construct_object_record_from_source(made("a/page.html", "kept"), 0);
    copy_object_file(kept, work);
    auto taken = shell::construct_object_record_from_source(made("b/page.html", "taken"), 0);
    const auto written = taken.source.str();
    // Moving takes the next free name, as a copy would: page.html is taken, so page_2.html is
    // used.
    EXPECT_EQ(take_object_file(taken, work), in_work("page_2.html"));
    EXPECT_EQ(taken.title, "page_2.html");
    EXPECT_EQ(taken.copy_folder, work);
    EXPECT_EQ(read_file(taken.source.str()), "taken");
    EXPECT_FALSE(present(written));
    EXPECT_EQ(read_file(kept.source.str()), "kept");

    auto missing = shell::construct_object_record_from_source(root.file("b/gone.html"), 0);
    const auto before = missing;
    // When the source does not exist, the call throws before any field of the record changes.
    EXPECT_THROW(take_object_file(missing, work), object_file_error);
    EXPECT_EQ(missing, before);
}

TEST_F(ObjectFiles, AFailedCopyLeavesTheRecordAndNoFile)
{
    auto record = shell::construct_object_record_from_source(root.file("a/missing.gif"), 0);
    const auto before = record;
    EXPECT_THROW(copy_object_file(record, work), object_file_error);
    EXPECT_EQ(record, before);
    EXPECT_FALSE(present(in_work("missing.gif")));
}

TEST_F(ObjectFiles, MovingDeletesTheOriginalOnlyAfterACopyElsewhere)
{
    // This record carries a page file and a picture file. Only the page is moved; the picture is
    // copied and stays in a.
    auto record = shell::construct_pullfile_record_from_source(made("a/page.html", "P"), 0, made("a/go.gif", "G"),
        "Go", 0, 0);
    move_object_file(record, work);
    EXPECT_EQ(read_file(in_work("page.html")), "P");
    EXPECT_EQ(read_file(in_work("go.gif")), "G");
    EXPECT_FALSE(present(root.file("a/page.html")));
    EXPECT_TRUE(present(root.file("a/go.gif")));

    // Moving onto itself keeps the file.
    move_object_file(record, work);
    EXPECT_EQ(read_file(in_work("page.html")), "P");

    // A picture that cannot be copied keeps the file, the source and the record.
    auto failing = shell::construct_pullfile_record_from_source(made("a/other.html", "O"), 0, root.file("a/none.gif"),
        "", 0, 0);
    const auto before = failing;
    // The missing picture throws before the page is deleted. This keeps the page in a and the
    // record unchanged.
    EXPECT_THROW(move_object_file(failing, work), object_file_error);
    EXPECT_EQ(failing, before);
    EXPECT_TRUE(present(root.file("a/other.html")));
}

TEST_F(ObjectFiles, UpdatesCopyOnlyNewSourcesAndFollowTheFlag)
{
    auto record = shell::construct_picture_record_from_source(made("a/p.gif", "1"), "", 0);
    copy_object_file(record, work);
    const auto placed = record.source.str();
    // The chosen file is already the placed copy, so only the alternate text changes.
    update_picture_record(record, placed, "alt", 0, work);
    EXPECT_EQ(record.source, placed);
    EXPECT_EQ(record.alternate_text, "alt");

    update_picture_record(record, "file://" + made("b/q.gif", "2"), "", 0, work);
    EXPECT_EQ(record.source, in_work("q.gif"));
    EXPECT_EQ(read_file(record.source.str()), "2");

    // The same file chosen again keeps its copy's name; another of that name takes a new one.
    const auto chosen_again = record.source;
    // Choosing the same original again reuses its copy rather than making q_2.gif.
    update_picture_record(record, root.file("b/q.gif"), "", 0, work);
    EXPECT_EQ(record.source, chosen_again);
    // A different file with a taken name gets the next number.
    update_picture_record(record, made("a/q.gif", "3"), "", 0, work);
    EXPECT_EQ(record.source, in_work("q_2.gif"));
    EXPECT_EQ(read_file(record.source.str()), "3");

    update_picture_record(record, "http://example.com/r.gif", "", 1, work);
    EXPECT_EQ(record.source, "http://example.com/r.gif");
    EXPECT_EQ(record.pulled, 1);

    // A bare placeholder names the file in the folder: nothing is copied.
    shell::pullfile_record pull;
    pull.file.copy_folder = work;
    // A bare placeholder is resolved against the record's copy folder and copies nothing.
    update_pullfile_record(pull, "[pull name=q.gif]", "icon", 0);
    EXPECT_EQ(pull.picture.source, in_work("q.gif"));
    EXPECT_EQ(pull.picture.title, "q.gif");

    const auto kept = record;
    EXPECT_THROW(update_flash_record(record, root.file("a/none.swf"), 0, work), object_file_error);
    EXPECT_EQ(record, kept);

    // The title comes from inside the placeholder, with spaces trimmed.
    set_object_file(record, "/d/[pull name= got.gif ]");
    EXPECT_EQ(record.title, "got.gif");
    reset_object_record(pull);
    EXPECT_EQ(pull.picture, shell::construct_picture_record());
}

TEST_F(ObjectFiles, AClicktoChangesItsPageOnlyForANewTarget)
{
    int pages = 0;
    // Counts calls, so the tests can see when a page is written again.
    clickto_page_maker writer = [&](std::string_view target, int number) {
        ++pages;
        return write_clickto_page(target, number, {1, "w", "l"});
    };
    shell::clickto_record record;
    // The target is trimmed. The page is written, then placed in work under the base name plus
    // .html, and not left in standard folder 0.
    change_clickto_object(record, 4, " www.one.example ", "", "", 0, work, writer);
    ASSERT_EQ(pages, 1);
    EXPECT_EQ(record.target, "www.one.example");
    const auto first_page = record.file.source.str();
    EXPECT_EQ(first_page, in_work("http-www.one.example.html"));
    EXPECT_NE(read_file(first_page).find("URL=www.one.example\""), std::string::npos);
    EXPECT_FALSE(present(core::path_combine(core::standard_folder_path(0), "http-www.one.example.html")));

    // Only the trailing spaces differ, so the trimmed target matches and no page is written.
    change_clickto_object(record, 4, "www.one.example  ", "", "", 0, work, writer);
    EXPECT_EQ(pages, 1);

    // Another click-to's record still holds the first page, which stays.
    auto shared = record;
    change_clickto_object(record, 4, "www.two.example", "", "", 0, work, writer);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(record.file.source, in_work("http-www.two.example.html"));
    EXPECT_TRUE(present(shared.file.source.str()));
}

TEST_F(ObjectFiles, ATakenPageNameIsNumbered)
{
    const auto first = write_clickto_page("www.a.example", 1, {1, "w", "l"});
    const auto second = write_clickto_page("www.a.example", 2, {1, "w", "l"});
    const auto temp = core::standard_folder_path(0);
    EXPECT_EQ(first, temp + "/http-www.a.example.html");
    // The base name is already taken in standard folder 0, so the second page gets "-2" before
    // .html.
    EXPECT_EQ(second, temp + "/http-www.a.example-2.html");
    EXPECT_NE(read_file(first), "");
}
