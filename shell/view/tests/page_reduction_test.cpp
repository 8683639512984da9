/*
 * Checks the page reduction that decides whether a newly written message page differs from the one
 * kept. trimmed_text_writer trims text fed to it in pieces. page_shows_nothing judges a page, and
 * reduce_page normalises one. stored_page and stored_page_maker keep a page so that
 * is_written_page_unchanged can compare a written page with it. Most tests are tables of inputs
 * with their expected verdicts. Others loop over piece sizes, so the same verdict must come out
 * however the input is split.
 */
#include "shell/view/page_reduction.h"

#include "core/markup/ascii.h"
#include "core/markup/copying_callback.h"
#include "core/markup/html_tag.h"
#include "core/markup/page_charset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace shell {
namespace {

// A page and the verdict expected for it: unchanged against an empty stored page, or, in the
// background test, showing nothing.
struct page_case {
    const char* page;
    bool unchanged;
};

TEST(page_reduction, a_text_trimmed_in_pieces_is_the_whole_text_trimmed)
{
    // The inputs include empty text, text of only white space, and runs of inner spaces that
    // trimming must keep.
    const std::string texts[] = {"", " \r\n", "x", " \t x y \f", "\v\v<P>a\n\n</P> \r\n b \n\n", "ab  cd"};
    for (const auto& text : texts) {
        // Piece sizes run from 1 to one past the length, so the last size feeds the whole text at
        // once; for the empty text the inner loop adds nothing at all.
        for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
            std::string trimmed;
            // The result must not depend on where a piece boundary falls, including inside leading
            // or trailing white space.
            trimmed_text_writer writer([&](std::string_view part) { trimmed += part; });
            for (std::size_t at = 0; at < text.size(); at += piece)
                writer.add(std::string_view(text).substr(at, piece));
            EXPECT_EQ(trimmed, core::trim_view(text)) << piece << ": " << text;
        }
    }
}

TEST(page_reduction, a_new_message_is_unchanged_while_its_page_shows_nothing)
{
    // Against an empty stored page a page is unchanged only while it shows nothing. A head with
    // only style or meta, a white background holding &nbsp;, bare white space or a comment all
    // qualify. An empty paragraph, an image, a title or a word do not.
    const page_case cases[] = {
        {"", true},
        {"<html></html>", true},
        {"<!DOCTYPE html><html><head><style>p { color: red }</style></head></html>", true},
        {"<html><head><meta name=x content=y></head></html>", true},
        {"<html><body bgcolor=#FFFFFF>&nbsp;</body></html>", true},
        {"<html><body><font>\r\n\t </font></body></html>", true},
        {"<html><body><!-- a note --></body></html>", true},
        {"<html><body><p></p></body></html>", false},
        {"<html><body><img src=a.gif></body></html>", false},
        {"<html><head><title>t</title></head></html>", false},
        {"<html><body>word</body></html>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_written_page_unchanged(c.page, stored_page()), c.unchanged) << c.page;
}

TEST(page_reduction, only_a_white_background_is_empty)
{
    // A missing or empty bgcolor, or #ffffff in any letter case or quoting, counts as white. A
    // near value, the colour name white, or a value with a trailing space does not.
    const page_case cases[] = {
        {"<body>", true},
        {"<body bgcolor=\"\">", true},
        {"<body bgcolor=#ffffff>", true},
        {"<body bgcolor='#FfFfFf'>", true},
        {"<body bgcolor=\"#FFFFFF\">", true},
        {"<body text=red bgcolor=\"#ffffff\">", true},
        {"<body bgcolor=#fffffe>", false},
        {"<body bgcolor=white>", false},
        {"<body bgcolor=\"#ffffff \">", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page_shows_nothing(c.page), c.unchanged) << c.page;
}

struct pair_case {
    const char* stored;
    const char* written;
    bool equal;
};

TEST(page_reduction, pages_that_differ_only_in_what_the_editor_rewrites_reduce_alike)
{
    // Some pairs differ only in case, surrounding white space, &nbsp; against a space, a dropped
    // &reg;, optional end tags, an implied tbody, a form wrapper, or body attributes other than
    // bgcolor; these reduce alike. A different bgcolor, different text, a line break inside a
    // paragraph, an extra paragraph or another image source do not.
    const pair_case cases[] = {
        {"<html><body><p>a b</p></body></html>", "<HTML><BODY><P>  a b\t</P></BODY></HTML>", true},
        {"<body><p>a&nbsp;b</p></body>", "<body><p>a b</p></body>", true},
        {"<body><p>Brand&reg;</p></body>", "<body><p>Brand</p></body>", true},
        {"<body><p ALIGN=center>x</p></body>", "<body><p align=center>x</p></body>", true},
        {"<body><ul><li>one<li>two</ul></body>", "<body><ul><li>one</li><li>two</li></ul></body>", true},
        {"<body><table><tr><td>c</td></tr></table></body>", "<body><table><tbody><tr><td>c</table></body>", true},
        {"<body><form action=x><p>f</p></form></body>", "<body><p>f</p></body>", true},
        {"<body text=red onload=go()><p>x</p></body>", "<body link=blue><p>x</p></body>", true},
        {"<body bgcolor=#ff0000><p>x</p></body>", "<body bgcolor=#00ff00><p>x</p></body>", false},
        {"<body><p>one</p></body>", "<body><p>two</p></body>", false},
        {"<body><p>a\r\nb</p></body>", "<body><p>a b</p></body>", false},
        {"<body><p>a</p></body>", "<body><p>a</p><p>b</p></body>", false},
        {"<body><img src=a.gif></body>", "<body><img src=b.gif></body>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reduce_page(c.stored) == reduce_page(c.written), c.equal) << c.stored << " / " << c.written;
}

TEST(page_reduction, the_body_core_is_written_in_canonical_form)
{
    // In the expected form the head is dropped and the body keeps only a bare bgcolor attribute.
    // Tag names are upper-case, attribute names lower-case, and line breaks are removed from
    // attribute values. The closing BODY is dropped while </HTML> stays.
    EXPECT_EQ(reduce_page("<html><head><title>t</title></head><body TEXT=red><P Class=\"A\r\nB\">x</P>"
                          "<br><quorbis-Tag Quorbis_Id=picture1>y</quorbis-tag></body></html>"),
        "<BODY bgcolor><P class=\"AB\">x<BR><QUORBIS-TAG quorbis_id=picture1>y</QUORBIS-TAG></HTML>");
}

TEST(page_reduction, a_stored_page_matches_the_written_one_laid_out_or_as_written)
{
    // Identical pages, including text inside pre, match. A line break added between body parts of
    // the stored page counts as a change.
    const pair_case cases[] = {
        {"<html><body><p>same</p></body></html>", "<html><body><p>same</p></body></html>", true},
        {"<html><body><p>same</p>\r\n</body></html>", "<html><body><p>same</p></body></html>", false},
        {"<html><body><pre>a\nb</pre></body></html>", "<html><body><pre>a\nb</pre></body></html>", true},
        {"<html><body><p>same</p></body></html>", "<html><body><p>other</p></body></html>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_written_page_unchanged(c.written, stored_page(c.stored)), c.equal) << c.stored << " / " << c.written;
    // A stored page laid out by break_html_lines with CRLF line ends is still taken for the
    // written page it was made from.
    const std::string written = "<html><body><h1>Title</h1><p>one</p><div>two</div></body></html>";
    EXPECT_TRUE(
        is_written_page_unchanged(written, stored_page(core::break_html_lines(written, true, true, "", "\r\n"))));
}

// The stored page is kept only as lengths and digests: a page of the same length that differs
// in one byte, or a longer page that begins with the stored one, is not taken for it.
TEST(page_reduction, a_stored_page_is_known_by_its_length_and_digest)
{
    const std::string page = "<html><body><p>one two</p></body></html>";
    const stored_page stored(page);
    std::string one_byte = page;
    // Index 16 is the n of one, so the page reads oxe instead, with the same length.
    one_byte[16] = 'x';
    // The page itself, one byte changed, one space longer, one byte shorter, and the empty text.
    const struct {
        std::string written;
        bool is_page;
    } cases[] = {{page, true}, {one_byte, false}, {page + " ", false}, {page.substr(0, page.size() - 1), false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(stored.is(c.written), c.is_page) << c.written;
    // reduces_alike compares reductions; the changed byte is in visible text, so it still differs.
    EXPECT_TRUE(stored.reduces_alike(page));
    EXPECT_FALSE(stored.reduces_alike(one_byte));
    EXPECT_FALSE(stored.empty());
    // A default-constructed stored page is empty and is taken for the empty text.
    EXPECT_TRUE(stored_page().empty());
    EXPECT_TRUE(stored_page().is(""));
    EXPECT_EQ(stored, stored_page(page));
    EXPECT_NE(stored, stored_page(one_byte));

    // A reduction far larger than the pieces it is digested in, ending in white space.
    std::string large = "<html><body>\r\n";
    // 20000 paragraphs make the reduction span many digest pieces; longer adds one more paragraph
    // just before the body ends.
    for (int i = 0; i < 20000; ++i)
        large += "<p> item " + std::to_string(i) + " </p>\r\n";
    const std::string longer = large + "<p>x</p>\r\n</body></html>\r\n";
    large += "</body></html>\r\n";
    EXPECT_TRUE(stored_page(large).reduces_alike(large));
    EXPECT_FALSE(stored_page(large).reduces_alike(longer));
}

// What the unchanged test keeps of a page, made from the page in pieces of any size, is what
// it keeps of the whole page.
TEST(page_reduction, a_stored_page_made_in_pieces_is_the_stored_page_of_the_whole)
{
    // The large page uses &nbsp; and a head, so small pieces cut through entities and through
    // parts the reduction skips.
    std::string large = "<html><head><title>t</title></head><body>\r\n";
    for (int i = 0; i < 20000; ++i)
        large += "<p> item&nbsp;" + std::to_string(i) + " </p>\r\n";
    large += "</body></html>\r\n";
    const std::string pages[] = {"", " ", "<html><body bgcolor=#ffffff><P>a b</P>\r\n</body></html>", large};
    for (const auto& page : pages) {
        // Sizes 1 and 7 split tags and entities; 4096 splits the large page into big blocks.
        for (const std::size_t piece : {std::size_t {1}, std::size_t {7}, std::size_t {4096}}) {
            stored_page_maker maker;
            for (std::size_t at = 0; at < page.size(); at += piece)
                maker.add(std::string_view(page).substr(at, piece));
            // The finished maker must equal the stored page made from the whole text at once.
            EXPECT_EQ(maker.finish(), stored_page(page)) << page.size() << " bytes in pieces of " << piece;
        }
    }
}

// A written page far larger than the pieces the test reads it in: each reading goes from its
// start to its end, and the verdicts are those of the page's content.
TEST(page_reduction, a_large_written_page_is_tested_a_piece_at_a_time)
{
    std::string body;
    for (int i = 0; i < 40000; ++i)
        body += "<p>item " + std::to_string(i) + "</p>";
    // 40000 paragraphs on a single line.
    const std::string written = "<html><body>" + body + "</body></html>";
    // The same page with line breaks added, standing as the laid-out stored form.
    const std::string laid_out = core::break_html_lines(written, true, true, "", "\r\n");
    std::string edited = written;
    // 14 is the length of </body></html>, so the extra paragraph goes in just before the closing
    // body.
    edited.insert(edited.size() - 14, "<p>x</p>");
    // A page that shows nothing until its end.
    const std::string late = "<html><body>" + std::string(600 * 1024, ' ') + "word</body></html>";
    // The written page against its laid-out form and against itself plus a trailing space, both
    // unchanged. The page with an added paragraph is changed. Against an empty stored page, 600 *
    // 1024 = 614400 spaces with a word at the end is changed, and without the word it is
    // unchanged.
    const struct {
        std::string written;
        stored_page stored;
        bool unchanged;
    } cases[] = {
        {written, stored_page(laid_out), true},
        {written, stored_page(written + " "), true},
        {edited, stored_page(laid_out), false},
        {late, stored_page(), false},
        {"<html><body>" + std::string(600 * 1024, ' ') + "</body></html>", stored_page(), true},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> heard;
        // The callback is given the position each piece reading has reached in the written page.
        EXPECT_EQ(is_written_page_unchanged(c.written, print_of(c.written), c.stored,
                      [&heard](std::size_t read) { heard.push_back(read); }),
            c.unchanged)
            << c.written.size();
        // Each reading goes forward in pieces to the page's end.
        ASSERT_GT(heard.size(), 2u);
        // The last position heard is the page's length, so the final reading reached the end.
        EXPECT_EQ(heard.back(), c.written.size());
        // Positions rise within a reading; a drop is allowed only right after a reading ended at
        // the page's length, where the next one starts over.
        for (std::size_t i = 1; i < heard.size(); ++i)
            EXPECT_TRUE(heard[i] > heard[i - 1] || heard[i - 1] == c.written.size()) << i;
    }
}

// Real pages: each is unchanged against itself as stored, and a word added to its body is a
// change.
TEST(page_reduction, real_pages_are_unchanged_against_themselves_and_changed_by_a_word)
{
    // TALVERIN_HTML_CORPUS names a folder of pages; without it the test is skipped rather than
    // failed.
    const std::filesystem::path folder = TALVERIN_HTML_CORPUS;
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder << " (set TALVERIN_HTML_CORPUS)";
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".html" && extension != ".htm"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string page = core::decode_page_bytes(bytes.str());
        const std::string name = entry.path().filename().string();
        const stored_page stored(page);
        EXPECT_TRUE(is_written_page_unchanged(page, stored)) << name;
        // Case-insensitive search for the closing body; a page without one is checked only against
        // itself and is not counted.
        const auto body_end = core::find_ignoring_case(page, "</body>");
        if (body_end == std::string::npos)
            continue;
        std::string edited = page;
        edited.insert(body_end, "<p>an added word</p>");
        EXPECT_FALSE(is_written_page_unchanged(edited, stored)) << name;
        ++read;
    }
    // At least one page must have gone through both checks, so a corpus with no usable page fails.
    EXPECT_GT(read, 0);
}

}
}
