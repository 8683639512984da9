/*
 * Checks the tag model. CHTMLTag parses one tag from a string and writes it back through GetText.
 * CTagAttributes holds the name and value pairs that parsing fills and that callers edit, and
 * CSGMLTag exposes the parts of SGML declarations. Each test parses first and only then reads or
 * edits, so the text written after an edit is built from the attribute list and not from the
 * original characters. The URL escape, file URL and tag-walking helpers are checked on their own,
 * and through DecodeLocalLinks.
 */
#include "core/markup/html_tag.h"
#include "core/url/file_url.h"

#include <gtest/gtest.h>

using core::CHTMLTag;
using core::CSGMLTag;
using core::CTagAttributes;

TEST(TagModel, ParseAndGetText)
{
    // Each row gives the raw input, the name Parse should find, how many attributes it should
    // count, and the text GetText should write back.
    struct row {
        std::string input;
        std::string name;
        std::size_t attributes;
        std::string text;
    };
    // Unquoted values gain double quotes when written. A value holding a double quote is written
    // in single quotes, and one holding an apostrophe keeps double quotes. An unmatched double
    // quote stays inside the value. Spaces around a comment's body are dropped.
    const row rows[] = {
        {"<A HREF=\"a b.htm\" target=_top>", "A", 2, "<A HREF=\"a b.htm\" target=\"_top\">"},
        {"  <IMG src=x.gif alt>rest", "IMG", 2, "<IMG src=\"x.gif\" alt>"},
        {"<A href=x >", "A", 2, "<A href=\"x\" >"},
        {"<!-- hello -->", "!--", 1, "<!--hello-->"},
        {"<A href=\"abc>", "A", 1, "<A href='\"abc>'>"},
        {"<A title='say \"hi\"'>", "A", 1, "<A title='say \"hi\"'>"},
        {"<A title=\"it's\">", "A", 1, "<A title=\"it's\">"},
        {"</A>", "/A", 0, "</A>"},
        {"<BR>", "BR", 0, "<BR>"},
        // The closing slash of an XHTML-style empty tag is no part of the name.
        {"<br/>", "br", 1, "<br />"},
        {"<br />", "br", 1, "<br />"},
        {"<a = b 'q r' c = \"d\">", "a", 4, "<a = b q r c=\"d\">"},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", "!DOCTYPE", 3,
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"},
        {"<![if !supportLists]>", "![if", 1, "<![if !supportLists]>"},
    };
    for (const auto& r : rows) {
        CHTMLTag tag;
        // Leading spaces before the tag are skipped. The returned end must stay within the input
        // even when text follows the tag, as "rest" does after the IMG tag.
        const std::size_t end = tag.Parse(r.input, 0);
        EXPECT_EQ(tag.GetName(), r.name) << r.input;
        EXPECT_EQ(tag.GetAttributes().GetCount(), r.attributes) << r.input;
        EXPECT_EQ(tag.GetText(), r.text) << r.input;
        EXPECT_LE(end, r.input.size());
    }
}

TEST(TagModel, ValueWithBothQuoteKindsCannotBreakOut)
{
    CHTMLTag tag;
    tag.Parse("<A>", 0);
    // A value holding both quote kinds cannot be wrapped in either quote alone. GetText therefore
    // uses double quotes and writes the inner double quote as &quot;, so reparsing finds only
    // title and no onclick.
    tag.GetAttributes().SetValue("title", "x' onclick='evil()' \"y");
    const std::string text = tag.GetText();
    EXPECT_EQ(text, "<A title=\"x' onclick='evil()' &quot;y\">");
    CHTMLTag back;
    back.Parse(text, 0);
    EXPECT_EQ(back.GetAttributes().GetCount(), 1u);
    EXPECT_FALSE(back.GetAttributes().Has("onclick"));
}

TEST(TagModel, EditedDeclarationIsWrittenFromItsParts)
{
    CHTMLTag tag;
    tag.Parse("<!DOCTYPE   html>", 0);
    EXPECT_EQ(tag.GetText(), "<!DOCTYPE   html>");
    // An untouched declaration keeps its original spacing. After an attribute changes, the tag is
    // rebuilt from its name and attributes with single spaces.
    tag.GetAttributes().SetValue("x", "1");
    EXPECT_EQ(tag.GetText(), "<!DOCTYPE html x=\"1\">");
}

TEST(TagModel, SetValueUnquotesAndReplacesInPlace)
{
    CTagAttributes attributes;
    // ParseText reads attributes up to the closing '>'. Here that gives alt, src and width at
    // indexes 0 to 2.
    attributes.ParseText("alt=a src=old.gif width=1>");
    // Names match without regard to case, so SRC replaces the existing src in place: index 1 keeps
    // its lowercase name. The surrounding quotes are stripped from the stored value.
    attributes.SetValue("SRC", "'x.gif'");
    std::string name, value;
    attributes.GetAt(1, name, value);
    EXPECT_EQ(name, "src");
    EXPECT_EQ(value, "x.gif");
    // A new name is appended, here at index 3. The spaces outside the quotes are trimmed before
    // the quotes come off, leaving 0.
    attributes.SetValue("border", " \"0\" ");
    attributes.GetAt(3, name, value);
    EXPECT_EQ(name, "border");
    EXPECT_EQ(value, "0");
    // A lone quote is not a quoted value, so it is stored as given.
    attributes.SetValue("title", "'");
    EXPECT_TRUE(attributes.GetValue("TITLE", value));
    EXPECT_EQ(value, "'");
    // A failed lookup returns false and also clears the output value.
    EXPECT_FALSE(attributes.GetValue("missing", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(attributes.HasValue("alt"));
    // Has reports that the name is present, while HasValue also needs a non-empty value.
    attributes.SetValue("empty", "");
    EXPECT_TRUE(attributes.Has("empty"));
    EXPECT_FALSE(attributes.HasValue("empty"));
    // An out-of-range index gives an empty value instead of failing.
    attributes.GetAt(99, name, value);
    EXPECT_EQ(value, "");
}

TEST(TagModel, RemoveEventHandlersTakesEveryOccurrence)
{
    CHTMLTag tag;
    tag.Parse("<A ONCLICK=a onMouseOver=b onclick=c href=x OnClick=d onfoo=e>", 0);
    // ONCLICK, onMouseOver, onclick and OnClick all go, so every repeat in any case is removed,
    // but onfoo stays. Matching is therefore not by the "on" prefix.
    tag.RemoveEventHandlers();
    EXPECT_EQ(tag.GetText(), "<A href=\"x\" onfoo=\"e\">");
    tag.GetAttributes().Remove("HREF");
    // After href goes, only onfoo remains at index 0, so RemoveAt(5) is out of range and changes
    // nothing.
    tag.GetAttributes().RemoveAt(5);
    EXPECT_EQ(tag.GetText(), "<A onfoo=\"e\">");
}

TEST(TagModel, LocalLinksBecomePaths)
{
    const std::pair<std::string, std::string> escapes[] = {
        {"%2520", "%20"}, {"a%20b%5B1%5D", "a b[1]"}, {"100%25", "100%"}, {"%5", "%5"}};
    // Escapes are decoded one level only, so %2520 becomes %20. A short escape such as %5 is kept
    // as written.
    for (const auto& [in, out] : escapes)
        EXPECT_EQ(core::DecodeUrlEscapes(in), out) << in;
    const std::pair<std::string, std::string> urls[] = {
        {"file:///x/a.gif", "/x/a.gif"},
        {"FILE:///C:/a/b.gif", "C:/a/b.gif"},
        {"file://localhost/x/a.gif", "/x/a.gif"},
        {"http://example.com/a.gif", "http://example.com/a.gif"},
        {"pictures/a.gif", "pictures/a.gif"},
    };
    // The scheme matches without regard to case, and a localhost host is dropped. A drive-letter
    // path loses the slash before it. Anything that is not a file URL is returned unchanged.
    for (const auto& [in, out] : urls)
        EXPECT_EQ(core::FileUrlToPath(in), out) << in;

    CTagAttributes attributes;
    attributes.ParseText("HREF=\"file:///x/a%2520b.htm\" src=file:///C:/p.gif Background=http://h/%20 alt=file:///y");
    // href and src lose the file scheme and one level of escapes. background keeps its http scheme
    // but still has %20 decoded to a space, and alt is left exactly as it was.
    attributes.DecodeLocalLinks();
    std::string value;
    attributes.GetValue("href", value);
    EXPECT_EQ(value, "/x/a%20b.htm");
    attributes.GetValue("src", value);
    EXPECT_EQ(value, "C:/p.gif");
    attributes.GetValue("background", value);
    EXPECT_EQ(value, "http://h/ ");
    attributes.GetValue("alt", value);
    EXPECT_EQ(value, "file:///y");
}

TEST(TagModel, DeclarationAccessors)
{
    struct row {
        std::string input;
        std::string name;
        std::string element;
        std::string parameter_entity;
        std::string parameter_text;
        std::string entity;
    };
    // A '%' after !ENTITY becomes part of the name and marks a parameter entity, whose name and
    // quoted text are then readable. Accessors that do not fit the declaration's kind return empty
    // strings.
    const row rows[] = {
        {"<!ENTITY % heading \"H1|H2|H3|H4|H5|H6\">", "!ENTITY %", "", "heading", "H1|H2|H3|H4|H5|H6", ""},
        {"<!ELEMENT (%heading;)  - - (%inline;)*>", "!ELEMENT", "(%heading;)", "", "", ""},
        {"<!ENTITY nbsp   CDATA \"&#160;\" -- no-break space -->", "!ENTITY", "", "", "", "nbsp"},
        {"<!ATTLIST A href CDATA #IMPLIED>", "!ATTLIST", "", "", "", ""},
    };
    for (const auto& r : rows) {
        CSGMLTag tag;
        tag.Parse(r.input.data(), 0, r.input.size());
        EXPECT_EQ(tag.GetName(), r.name) << r.input;
        EXPECT_EQ(tag.GetElementName(), r.element) << r.input;
        EXPECT_EQ(tag.GetParameterEntityName(), r.parameter_entity) << r.input;
        EXPECT_EQ(tag.GetParameterEntityText(), r.parameter_text) << r.input;
        EXPECT_EQ(tag.GetEntityName(), r.entity) << r.input;
    }
}

TEST(TagModel, MovingBetweenTags)
{
    const std::string text = "ab<c>de<f>";
    std::size_t position = 0;
    // The offsets are a0 b1 <2 c3 >4 d5 e6 <7 f8 >9. The text before the first tag is returned,
    // and position is left on its '<'.
    EXPECT_EQ(core::GetTextToNextTag(text, position), "ab");
    EXPECT_EQ(position, 2u);
    position = 3;
    // From 3, the first '<' found within the bound is at 7.
    core::SkipToNextTag(text, position, text.size() - 1);
    EXPECT_EQ(position, 7u);
    position = 3;
    // With the bound at 5 there is no '<' in offsets 3 to 5, so position ends at 6, one past the
    // bound.
    core::SkipToNextTag(text, position, 5);
    EXPECT_EQ(position, 6u);
    position = 8;
    // With no further '<', the rest of the text is returned and position moves to the end.
    EXPECT_EQ(core::GetTextToNextTag(text, position), "f>");
    EXPECT_EQ(position, text.size());
}
