/*
 * Tests the markup that the program reads and writes inside stored pages. This includes
 * replace/with comment pairs that swap shown and kept text on each refresh, and pull-size comments
 * that show a file's current size from a given folder. It also covers size formatting, reading the
 * generator version from a page's meta tag, removing forms from older pages, finding whether the
 * wrapper form posts securely, parsing linked items between object markers, finding a movie
 * parameter, and wrapping object markup. The helpers make files of exact size with ftruncate and
 * build pages stamped with a chosen generator.
 */
#include "conversion/vocabulary/linked_item.h"
#include "conversion/vocabulary/object_markup.h"
#include "conversion/vocabulary/page_forms.h"
#include "conversion/vocabulary/replace_comments.h"
#include "conversion/vocabulary/vocabulary_texts.h"
#include "core/util/strings.h"

#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

using conversion::page_without_forms;
using conversion::read_page_forms;
using conversion::refreshReplaceComments;

// Refreshes a copy and returns it. With no folder, pull-size comments are left alone.
std::string refreshed(std::string body, const std::optional<std::string>& folder = std::nullopt)
{
    refreshReplaceComments(body, folder);
    return body;
}

void write_file_of_size(const std::string& path, off_t size)
{
    // Creates or empties the file and sets its length with ftruncate, so sizes such as 2048 need
    // no data written. An ASSERT here leaves only this helper, not the calling test.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

TEST(vocabulary_refresh, PlainCommentsSwapAndSwapBack)
{
    // Refreshing swaps the shown and kept text of each pair, so refreshing twice gives back the
    // original. In the second pair the shown text is empty, so C becomes the shown text and the
    // kept text becomes empty.
    const std::string body = "x<!--replace-->A<!--with{B}-->y<!--replace--><!--with{C}-->";
    const auto once = refreshed(body);
    EXPECT_EQ(once, "x<!--replace-->B<!--with{A}-->y<!--replace-->C<!--with{}-->");
    EXPECT_EQ(refreshed(once), body);
}

TEST(vocabulary_refresh, IncompleteCommentEndsTheScan)
{
    // The first pair swaps. The next replace is followed by another replace before any with, and
    // the last with has no end, so the scan stops there and the rest stays as it is.
    const std::string no_kept = "<!--replace-->A<!--with{B}--><!--replace-->C<!--replace-->D<!--with{E";
    EXPECT_EQ(refreshed(no_kept), "<!--replace-->B<!--with{A}--><!--replace-->C<!--replace-->D<!--with{E");
    EXPECT_EQ(refreshed("<!--replace-->only"), "<!--replace-->only");
    EXPECT_EQ(refreshed(""), "");
}

class vocabulary_pull_sizes : public ::testing::Test {
protected:
    platform::testing::temporary_folder folder;
    // Builds a pull-size comment that keeps the name's placeholder and shows stale text.
    std::string comment_for(const std::string& name, const std::string& shown = "(old)")
    {
        return conversion::produceReplaceComment(shown, conversion::pullsize_placeholder(name));
    }
};

TEST_F(vocabulary_pull_sizes, RefreshShowsTheFreshSize)
{
    write_file_of_size(folder.file("a.zip"), 2048);
    const auto body = "<p>" + comment_for("a.zip") + "</p>";
    // 2048 bytes shows as "(2 Kb)" and the placeholder stays kept rather than being swapped, so a
    // second refresh changes nothing.
    const auto once = refreshed(body, folder.path());
    EXPECT_EQ(once, "<p><!--replace-->(2 Kb)<!--with{([pullsize name=a.zip])}--></p>");
    EXPECT_EQ(refreshed(once, folder.path()), once);
}

TEST_F(vocabulary_pull_sizes, WithoutAFolderOnlyPlainCommentsSwap)
{
    // Without a folder, the pull-size comment is unchanged while the plain pair still swaps.
    const auto body = comment_for("a.zip") + "<!--replace-->A<!--with{B}-->";
    EXPECT_EQ(refreshed(body), comment_for("a.zip") + "<!--replace-->B<!--with{A}-->");
}

TEST_F(vocabulary_pull_sizes, AdjacentCommentsAreBothRefreshedAfterAShorterRewrite)
{
    write_file_of_size(folder.file("a"), 1);
    write_file_of_size(folder.file("b"), 1023);
    // The first comment's long stale text shrinks to "(1 b)", and the comment after it must still
    // be refreshed.
    const auto body = comment_for("a", "(1,000,000.500 Mb and a long stale text)") + comment_for("b");
    EXPECT_EQ(refreshed(body, folder.path()),
        "<!--replace-->(1 b)<!--with{([pullsize name=a])}--><!--replace-->(1023 b)<!--with{([pullsize name=b])}-->");
}

TEST_F(vocabulary_pull_sizes, NamesThatLeaveTheFolderAndUnreadableFilesStay)
{
    ::mkdir(folder.file("sub").c_str(), 0700);
    write_file_of_size(folder.file("x"), 10);
    // x exists one level up with size 10. The tested names use a parent step, a slash or a
    // backslash, are the parent itself, are missing, or name a folder, and each leaves the comment
    // unchanged.
    for (const char* name : {"../x", "a/b", "sub\\x", "..", "missing.zip", "sub"}) {
        SCOPED_TRACE(name);
        const auto body = comment_for(name);
        EXPECT_EQ(refreshed(body, folder.file("sub")), body);
    }
}

TEST_F(vocabulary_pull_sizes, ProducedCommentsTellUnreadableFromEmptyFiles)
{
    write_file_of_size(folder.file("empty"), 0);
    // An empty file shows "(0 b)" while a missing file shows empty text. A name holding the
    // comment end or leaving the folder produces no comment at all.
    EXPECT_EQ(conversion::produce_pull_size_comment("empty", folder.file("empty")),
        "<!--replace-->(0 b)<!--with{([pullsize name=empty])}-->");
    EXPECT_EQ(conversion::produce_pull_size_comment("gone", folder.file("gone")),
        "<!--replace--><!--with{([pullsize name=gone])}-->");
    EXPECT_EQ(conversion::produce_pull_size_comment("a-->b", folder.file("empty")), "");
    EXPECT_EQ(conversion::produce_pull_size_comment("../empty", folder.file("empty")), "");
}

TEST(vocabulary_sizes, PullSizesUsePointAndComma)
{
    // Sizes below 1024 show whole bytes, below 1 Mb they show Kb, and above that Mb. Fractions
    // take three places after a point, thousands take a comma, and whole values drop the fraction.
    // For example 1536/1024 = 1.5 gives "1.500 Kb", and 5368709120/1048576 = 5120 gives "5,120
    // Mb".
    const struct {
        std::uint64_t size;
        const char* text;
    } cases[] = {{0, "0 b"}, {1023, "1023 b"}, {2048, "2 Kb"}, {1536, "1.500 Kb"}, {1572864, "1.500 Mb"},
        {2097152, "2 Mb"}, {5368709120ull, "5,120 Mb"}, {1048575, "1,023.999 Kb"}};
    for (const auto& c : cases)
        EXPECT_EQ(conversion::pull_size_text(c.size), c.text) << c.size;
}

TEST(vocabulary_version, GeneratorVersionFollowsTheProductWords)
{
    // The version has four parts, and missing parts read as 0. The product words match in any
    // case, and a version after "Wizard" alone still counts. Of the other tools' strings, one
    // yields its four numbers and the rest give zeros.
    const struct {
        const char* content;
        conversion::program_version version;
    } cases[] = {
        {"Quorbis Veltrane Wizard 3.4.0.1", {3, 4, 0, 1}},
        {"QUORBIS veltrane wizard 3.4.0.1", {3, 4, 0, 1}},
        {"Quorbis Veltrane Wizard 12", {12, 0, 0, 0}},
        {"Wizard 2.0.0.0", {2, 0, 0, 0}},
        {"Mozilla/4.7 [en]", {0, 0, 0, 0}},
        {"Microsoft FrontPage 4.0", {0, 0, 0, 0}},
        {"MSHTML 5.50.4807.2300", {5, 50, 4807, 2300}},
        {"", {0, 0, 0, 0}},
        {"nothing", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(conversion::read_generator_version(c.content), c.version);
    }
    // The program's own generator text, built from the running version, must read as major version
    // 3 or later.
    const auto ours = conversion::read_generator_version(conversion::generator_content(core::GetProgramVersionString()));
    EXPECT_GE(ours[0], 3) << "pages we write would lose their forms when loaded";
}

std::string stamped(const std::string& generator, const std::string& body)
{
    // The page's GENERATOR meta content is the given text.
    return "<html><head><meta content=\"" + generator + "\" name=GENERATOR></head><body>" + body + "</body></html>";
}

const std::string our_generator = conversion::generator_content("3.4.0.1");
// The wrapper is the form the program adds, named and posting to a form handler; user_form is a
// form the user wrote.
const std::string wrapper = "<form method=\"POST\" action=\"http://f/cgi-bin/qbform\" name=\"quorbis_form\" >";
const std::string user_form = "<form action=\"/mine\" name=\"mine\"><input name=\"q\"></form>";

TEST(vocabulary_page_forms, OurPagesKeepTheUsersForms)
{
    // On pages from version 3 or later, in either case of the product words, neither call removes
    // anything and the page is unchanged.
    for (const std::string& generator : {our_generator, std::string("quorbis veltrane wizard 3.4.0.1")}) {
        auto page = stamped(generator, user_form);
        const auto before = page;
        EXPECT_FALSE(page_without_forms(page));
        EXPECT_FALSE(read_page_forms(page));
        EXPECT_EQ(page, before);
    }
}

TEST(vocabulary_page_forms, OlderPagesLoseEveryFormOthersKeepTheirOwn)
{
    const std::string forms = "<form name=a action=\"http://example.org/join\">x</form><form name=b>y</form>";
    // page_without_forms returns the page without its forms, or nothing when the forms stay;
    // read_page_forms makes the same change in place and reports it. Form tags go and their
    // contents stay.
    auto page = stamped("Quorbis Veltrane Wizard 2.0.0.0", forms);
    EXPECT_EQ(page_without_forms(page), stamped("Quorbis Veltrane Wizard 2.0.0.0", "xy"));
    EXPECT_TRUE(read_page_forms(page));
    EXPECT_EQ(page, stamped("Quorbis Veltrane Wizard 2.0.0.0", "xy"));
    // A page that names no version of ours (another tool's, or no GENERATOR: a message saved
    // from a page without a head) keeps the user's forms.
    for (const std::string& kept : {stamped("Mozilla/4.7 [en]", forms), "<html><body>" + forms + "</body></html>"}) {
        auto read = kept;
        EXPECT_FALSE(page_without_forms(read)) << kept;
        EXPECT_FALSE(read_page_forms(read)) << kept;
        EXPECT_EQ(read, kept);
    }
}

TEST(vocabulary_page_forms, TheWrapperAndWhatFollowsItGo)
{
    // On current pages only the wrapper goes. The user form before it stays, the text inside the
    // wrapper stays, and a form nested inside the wrapper loses its tags but keeps its input.
    auto page = stamped(our_generator, user_form + wrapper + "<p>a</p>" + user_form + "</form>");
    EXPECT_EQ(page_without_forms(page), stamped(our_generator, user_form + "<p>a</p><input name=\"q\">"));
    EXPECT_TRUE(read_page_forms(page));
    EXPECT_EQ(page, stamped(our_generator, user_form + "<p>a</p><input name=\"q\">"));
}

// How the wrapper posted is what the page keeps of a Submit button's secure connection.
TEST(vocabulary_page_forms, TheWrappersActionTellsWhetherItPostsSecurely)
{
    // A leading space and an uppercase scheme in the wrapper's action still count as secure. A
    // user's own https form does not count, because only the wrapper is read.
    const std::string secure_wrapper = "<form method=\"POST\" action=\" HTTPS://f/cgi-bin/qbform\" name=\"quorbis_form\">";
    const struct {
        std::string page;
        bool secure;
    } cases[] = {
        {stamped(our_generator, secure_wrapper + "<p>a</p></form>"), true},
        {stamped(our_generator, wrapper + "<p>a</p></form>"), false},
        {stamped(our_generator, "<form action=\"https://mine\" name=\"mine\"></form>"), false},
        {stamped(our_generator, user_form + secure_wrapper + "</form>"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conversion::wrapper_posts_securely(c.page), c.secure) << c.page;
}

TEST(vocabulary_page_forms, AFormlessStoredPageComesBackUnchanged)
{
    auto page = stamped(our_generator, "<p class=x>a &amp; b</p><!-- c -->");
    const auto before = page;
    EXPECT_FALSE(page_without_forms(page));
    EXPECT_FALSE(read_page_forms(page));
    EXPECT_EQ(page, before);
}

TEST(vocabulary_linked_item, ReadersEndOnBadInput)
{
    conversion::linked_item_info info;
    // read_linked_item returns where reading stopped: 0 for empty input, and the full length for
    // an unended item, with stop and end_position unset but the text gathered so far.
    EXPECT_EQ(conversion::read_linked_item(info, ""), 0u);
    const std::string unended = "<!--Quorbis-object-start--><a href=\"x\">text";
    EXPECT_EQ(conversion::read_linked_item(info, unended), unended.size());
    EXPECT_FALSE(info.stop);
    EXPECT_FALSE(info.end_position);
    EXPECT_EQ(info.text, "text");

    // One hundred thousand nested links must read through to the end marker, counting each link
    // and keeping the innermost text.
    std::string nested = "<!--Quorbis-object-start-->";
    for (int i = 0; i < 100000; ++i)
        nested += "<a href=\"x\">";
    nested += "deep";
    for (int i = 0; i < 100000; ++i)
        nested += "</a>";
    nested += "<!--Quorbis-object-end-->";
    info = {};
    EXPECT_EQ(conversion::read_linked_item(info, nested), nested.size());
    EXPECT_TRUE(info.stop);
    EXPECT_EQ(info.element_count, 100000);
    EXPECT_EQ(info.text, "deep");
}

TEST(vocabulary_linked_item, AResetKeepsTheStart)
{
    conversion::linked_item_info info;
    info.start_position = 12;
    info.end_position = 40;
    info.text = "x";
    info.object_kind = 2;
    // Everything except start_position is cleared, and object_kind returns to 7 rather than 0.
    info.reset();
    EXPECT_EQ(info.start_position, 12u);
    EXPECT_FALSE(info.end_position);
    EXPECT_EQ(info.text, "");
    EXPECT_EQ(info.object_kind, 7);
}

TEST(vocabulary_flash, MovieParameterOfTheObject)
{
    // The value of a param named movie or src, in any case and with any quoting, is found before
    // the object ends. A param after </object> is not seen, and an object with no end is searched
    // to the end of the text.
    const struct {
        const char* text;
        const char* movie;
    } cases[] = {
        {"<object><param name=Movie value=a.swf></object>", "a.swf"},
        {"<OBJECT><PARAM NAME=\"SRC\" VALUE=\"b c.swf\"></OBJECT>", "b c.swf"},
        {"<object><param name='movie' value='d.swf'>", "d.swf"},
        {"<object><param name=quality value=high>text<param name=src value=e.swf></object>", "e.swf"},
        {"<object></object><param name=movie value=late.swf>", ""},
        {"<object>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(conversion::find_flash_movie(c.text, 0), c.movie);
    }
    // A start past the end of the text gives an empty result.
    EXPECT_EQ(conversion::find_flash_movie("<param name=movie value=x.swf>", 99), "");
}

TEST(vocabulary_markers, ObjectMarkupIsWrappedInMarkers)
{
    // The markup is placed unchanged between the same start and end markers that read_linked_item
    // looks for.
    EXPECT_EQ(conversion::wrap_object_markup("<img src=\"a.gif\">"),
        "<!--Quorbis-object-start--><img src=\"a.gif\"><!--Quorbis-object-end-->");
}

}
