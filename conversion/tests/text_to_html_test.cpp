/*
 * Checks how plain text becomes an HTML page. It covers how lines, spaces, tabs, blank lines and
 * markup characters come out in the body, how the style's font face and size reach the header, how
 * the file-to-file form reports failures, and how words that look like web or mail addresses
 * become links. The helpers build a 12-point style and cut the fixed header and footer off each
 * page, so each case compares only the body. The linkifier is tested on single words first and
 * then on whole lines.
 */
#include "conversion/text_import/linkifier.h"
#include "conversion/text_import/text_to_html.h"
#include "tag_collector.h"

#include "platform/testing/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using conversion::page_style;
using conversion::text_to_html;

// Every page ends with this footer; body_of checks for it and then cuts it off.
const std::string page_end = "</body></html>\n";

page_style twelve_points()
{
    // The face is empty, so the header carries no face attribute. With the default size table, 12
    // points maps to position 3, which is the size body_of expects.
    return {"", 12, conversion::default_font_sizes()};
}

std::string page_of(std::string_view text)
{
    return text_to_html(text, twelve_points());
}

std::string body_of(std::string_view text)
{
    const std::string head = "<html><body>\n<font size='3'>";
    auto page = page_of(text);
    // Both ends are checked before cutting, so a wrong header fails on its own rather than only
    // showing up as a shifted body.
    EXPECT_EQ(page.substr(0, head.size()), head);
    EXPECT_EQ(page.substr(page.size() - page_end.size()), page_end);
    // Example: for "a" the page is head + " a " + page_end, so this returns " a ".
    return page.substr(head.size(), page.size() - head.size() - page_end.size());
}

TEST(text_to_html, LinesKeepTheirLook)
{
    // Each line comes out between single spaces. In a run of spaces the first stays a space and
    // the rest become &nbsp;. A tab becomes three &nbsp;, so a tab then a space gives four. A
    // single newline becomes <br>, and an empty or whitespace-only line starts a new <p>. Markup
    // characters are always escaped, even inside an existing reference such as &amp;. A final
    // newline adds nothing.
    const struct {
        const char* text;
        const char* body;
    } cases[] = {
        {"a   b", " a &nbsp;&nbsp;b "},
        {"a\tb", " a&nbsp;&nbsp;&nbsp;b "},
        {"a\t b", " a&nbsp;&nbsp;&nbsp;&nbsp;b "},
        {"a\nb", " a <br>\n b "},
        {"a\n\nb", " a \n<p> b "},
        {"a\n \t\nb", " a \n<p> b "},
        {"\na", "\n<p> a "},
        {"<&>", " &lt;&amp;&gt; "},
        {"&amp; x", " &amp;amp; x "},
        {"", ""},
        {"a\n", " a "},
    };
    for (const auto& c : cases) {
        // Every case fails on the same source line, so the trace names the input that failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(body_of(c.text), c.body);
    }
}

TEST(text_to_html, LineEndsAndByteOrderMarkDoNotShow)
{
    // CRLF endings give the same page as LF endings, and a missing final newline gives the same
    // page as a present one.
    EXPECT_EQ(page_of("one\r\ntwo\r\n\r\nthree"), page_of("one\ntwo\n\nthree\n"));
    // A leading UTF-8 byte order mark is dropped before conversion.
    EXPECT_EQ(page_of("\xEF\xBB\xBF" "a"), page_of("a"));
    // A lone carriage return is not a line end; it stays in the text as it is.
    EXPECT_EQ(body_of("a\rb\n"), " a\rb ");
    // Non-ASCII bytes pass through unescaped.
    EXPECT_EQ(body_of("caf\xC3\xA9"), " caf\xC3\xA9 ");
}

TEST(text_to_html, FontFaceAndSizeFromTheStyle)
{
    page_style style {"O'Hara Sans", 12, conversion::default_font_sizes()};
    // The quote in the face name is written as &#39; so it cannot end the single-quoted attribute.
    // Empty text still produces the full header and footer.
    EXPECT_EQ(text_to_html("", style), "<html><body>\n<font face='O&#39;Hara Sans' size='3'></body></html>\n");
    // Parsed back, the page has three tags, and the third (the font tag) carries just face and
    // size, so the escaped quote did not split the attribute.
    const auto tags = vocabulary_testing::tags_of(text_to_html("x", style));
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(vocabulary_testing::attribute_names(tags[2]), (std::vector<std::string> {"face", "size"}));

    const auto sizes = conversion::default_font_sizes();
    // Positions count from 1 and 0 means no match. A size far past the table or an empty table
    // gives 0.
    EXPECT_EQ(conversion::font_size_position(12, sizes), 3);
    EXPECT_EQ(conversion::font_size_position(9, sizes), 1);  // 8 and 10 as near: the first
    EXPECT_EQ(conversion::font_size_position(1, sizes), 2);  // "10" begins with "1"
    EXPECT_EQ(conversion::font_size_position(36, sizes), 7);
    EXPECT_EQ(conversion::font_size_position(500, sizes), 0);
    EXPECT_EQ(conversion::font_size_position(12, {}), 0);
}

TEST(text_to_html, FileFormReportsWhatFailed)
{
    platform::testing::temporary_folder root;
    const auto source = root.file("note.txt");
    const auto target = root.file("note.htm");
    // The file is written in binary so its CRLF endings reach the converter unchanged.
    std::ofstream(source, std::ios::binary) << "a\r\nwww.x.com\r\n";

    auto done = text_to_html(source, target, twelve_points());
    ASSERT_TRUE(done.ok) << done.reason;
    std::ifstream written(target, std::ios::binary);
    std::stringstream page;
    page << written.rdbuf();
    // The file form writes the same page as the string form, after line ends are normalised, and
    // the address is linked there too.
    EXPECT_EQ(page.str(), page_of("a\nwww.x.com\n"));

    // A failure returns ok false with a reason that names the file involved: the missing source
    // here, and below, a target inside a folder that does not exist.
    auto missing = text_to_html(root.file("missing.txt"), target, twelve_points());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.reason.find("missing.txt"), std::string::npos);

    auto unwritable = text_to_html(source, root.file("no/such/folder/x.htm"), twelve_points());
    EXPECT_FALSE(unwritable.ok);
    EXPECT_NE(unwritable.reason.find("x.htm"), std::string::npos);
}

// linkify_word reads from a stream, so the word is wrapped in one.
std::string linkified(const std::string& words)
{
    std::istringstream stream(words);
    return conversion::linkify_word(stream);
}

TEST(text_to_html, WordsThatAreAddressesBecomeLinks)
{
    const struct {
        const char* words;
        const char* result;
    } cases[] = {
        {"(a@b.com)", "(<a href=\"mailto:a@b.com\">a@b.com</a>)"},
        {"a@b.com", "<a href=\"mailto:a@b.com\">a@b.com</a>"},
        {"www.x.com)", "<a href=\"http://www.x.com\">www.x.com</a>)"},
        {"http://x.org/a?b=1&amp;c=2", "<a href=\"http://x.org/a?b=1&amp;c=2\">http://x.org/a?b=1&amp;c=2</a>"},
        {"gopher://g.org", "<a href=\"gopher://g.org\">gopher://g.org</a>"},
        {"Http://x", "Http://x"},
        {"ftp:", "ftp:"},
        {"http://", "http://"},
        {"mailto: a@b.com", "<a href=\"mailto:a@b.com\">mailto:a@b.com</a>"},
        {"MAILTO: a@b.com", "MAILTO: a@b.com"},
        {"mailto: x", "mailto: x"},
        {"mailto:@x", "mailto:@x"},
        {"mailto:", "mailto:"},
        {"a@b@c.com", "a@b@c.com"},
        {"http://u@h.com/", "<a href=\"http://u@h.com/\">http://u@h.com/</a>"},
        {"news://x.org", "news://x.org"},
        {"abc", "abc"},
        // The sentence's punctuation and an unmatched parenthesis stay after the link.
        {"a@b.com.", "<a href=\"mailto:a@b.com\">a@b.com</a>."},
        {"www.x.com/a?b=1,", "<a href=\"http://www.x.com/a?b=1\">www.x.com/a?b=1</a>,"},
        {"(a@b.com)?", "(<a href=\"mailto:a@b.com\">a@b.com</a>)?"},
        {"http://x.org/a_(b)", "<a href=\"http://x.org/a_(b)\">http://x.org/a_(b)</a>"},
        {"http://x.org/a_(b)).", "<a href=\"http://x.org/a_(b)\">http://x.org/a_(b)</a>)."},
        {"http://x.org/?a=1&amp;", "<a href=\"http://x.org/?a=1&amp;\">http://x.org/?a=1&amp;</a>"},
        {"mailto: a@b.com;", "<a href=\"mailto:a@b.com\">mailto:a@b.com</a>;"},
        // An address in angle brackets (markup text: references) links without them.
        {"a@b.com&gt;", "<a href=\"mailto:a@b.com\">a@b.com</a>&gt;"},
        {"&lt;http://x.org/a&gt;,", "&lt;<a href=\"http://x.org/a\">http://x.org/a</a>&gt;,"},
        {"&lt;www.x.com&gt;", "&lt;<a href=\"http://www.x.com\">www.x.com</a>&gt;"},
        {"&lt;a@b.com&gt;.", "&lt;<a href=\"mailto:a@b.com\">a@b.com</a>&gt;."},
        {"http://x.org/&lt;b&gt;", "<a href=\"http://x.org/&lt;b&gt;\">http://x.org/&lt;b&gt;</a>"},
        {"&lt;abc&gt;", "&lt;abc&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(linkified(c.words), c.result);
    }
}

TEST(text_to_html, AQuoteInALinkedWordStaysInsideTheAddress)
{
    // The quote is written as &quot; inside the href but left raw in the shown text.
    const auto link = linkified("http://x/\"onmouseover=\"y");
    EXPECT_EQ(link, "<a href=\"http://x/&quot;onmouseover=&quot;y\">http://x/\"onmouseover=\"y</a>");
    const auto tags = vocabulary_testing::tags_of(link);
    // Parsed back, the link is one tag with only href, so the quote did not open a new attribute.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(vocabulary_testing::attribute_names(tags[0]), std::vector<std::string> {"href"});
}

TEST(text_to_html, LinkTargetsOfWords)
{
    std::string word = "www.a.com";
    EXPECT_TRUE(conversion::link_word_target(word));
    EXPECT_EQ(word, "http://www.a.com");
    word = "mailto:a@b.com";
    EXPECT_TRUE(conversion::link_word_target(word));
    EXPECT_EQ(word, "mailto:a@b.com");
    word = "(x@y.z";
    EXPECT_TRUE(conversion::link_word_target(word));
    EXPECT_EQ(word, "(mailto:x@y.z");
    word = "zebra.com";
    EXPECT_FALSE(conversion::link_word_target(word));
    EXPECT_EQ(word, "zebra.com");
}

TEST(text_to_html, LinesLinkTheirAddresses)
{
    // Within a line each word is linked on its own, and the comma and parentheses around it stay
    // outside the links.
    EXPECT_EQ(body_of("see www.x.com, or mail (a@b.com)"),
        " see <a href=\"http://www.x.com\">www.x.com</a>, or mail (<a href=\"mailto:a@b.com\">a@b.com</a>) ");
}

}
