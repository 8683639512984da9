#include "html/clipboard.h"

#include <gtest/gtest.h>

namespace html {
namespace {

// A header with the given offsets, followed by `body` (any offsets, for the bad cases).
std::string with_header(const char* start_html, const char* end_html, const char* start_fragment, const char* end_fragment,
    const std::string& body)
{
    return std::string("Version:0.9\r\nStartHTML:") + start_html + "\r\nEndHTML:" + end_html + "\r\nStartFragment:"
        + start_fragment + "\r\nEndFragment:" + end_fragment + "\r\n" + body;
}

// The header of 105 bytes, then the page padded so that the fragment lies at 141 to 364
// and the page ends at 400.
std::string example()
{
    std::string page = "<html>\r\n<body>\r\n<!--StartFragment-->" + std::string(223, 'f') + "<!--EndFragment-->";
    page += std::string(400 - 105 - page.size(), 'e');
    return with_header("0000000105", "0000000400", "0000000141", "0000000364", page);
}

TEST(clipboard, keeps_formats_by_name_and_set_only_drops_the_others)
{
    clipboard clip;
    clip.set("Text", "a");
    clip.set(html_clipboard_format, "b");
    clip.set("Text", "c");
    EXPECT_EQ(clip.get("Text"), std::optional<std::string>("c"));
    clip.set_only(html_clipboard_format, "d");
    EXPECT_FALSE(clip.get("Text"));
    EXPECT_EQ(clip.get(html_clipboard_format), std::optional<std::string>("d"));
}

TEST(clipboard, bound_to_the_system_the_fragment_travels_as_text_html_and_comes_back_whole)
{
    auto system = std::make_shared<platform::clipboard::memory_clipboard>();
    clipboard clip(system);
    const std::string fragment = "<b>Caf\xC3\xA9</b>";
    clip.clear();
    clip.set(html_clipboard_format, make_html_format(fragment));
    clip.set(text_clipboard_format, "Caf\xC3\xA9");
    EXPECT_EQ(system->get("text/html"), std::optional<std::string>(fragment));
    EXPECT_EQ(system->get("text/plain"), std::optional<std::string>("Caf\xC3\xA9"));

    // Another program's markup, as UTF-8, UTF-16 either way round behind its byte-order mark,
    // or with a terminating zero, comes in as its fragment; what it held before ours is gone.
    const std::vector<std::string> theirs {fragment, std::string("\xFF\xFE<\0b\0>\0C\0a\0f\0\xE9\0<\0/\0b\0>\0", 24),
        std::string("\xFE\xFF\0<\0b\0>\0C\0a\0f\0\xE9\0<\0/\0b\0>", 24), fragment + std::string(1, '\0')};
    for (const auto& markup : theirs) {
        system->set_by_another({{"text/html", markup}});
        std::string back;
        const auto formatted = clip.get(html_clipboard_format);
        ASSERT_TRUE(formatted);
        ASSERT_TRUE(extract_fragment(*formatted, back));
        EXPECT_EQ(back, fragment);
        EXPECT_EQ(clip.get(text_clipboard_format), std::nullopt);
        clip.set(text_clipboard_format, "ours alone");
        EXPECT_EQ(system->get("text/html"), std::nullopt);
    }
}

// Other programs put a whole page as text/html (browsers with the fragment marked in it,
// office programs without marks) or a fragment behind the page's charset; a paste takes
// only the fragment, never a second BODY or a META into the message's body.
TEST(clipboard, another_programs_page_comes_in_as_the_fragment_it_holds)
{
    auto system = std::make_shared<platform::clipboard::memory_clipboard>();
    clipboard clip(system);
    const struct {
        std::string markup;
        std::string fragment;
    } cases[] = {
        {"<html><body>\n<!--StartFragment--><b>bold</b> text<!--EndFragment-->\n</body>\n</html>", "<b>bold</b> text"},
        {"<!DOCTYPE html>\n<HTML><HEAD><TITLE>t</TITLE><STYLE>p {}</STYLE></HEAD>\n<BODY LANG=\"en\" class=x>\n<p>One</p>\n</BODY>\n</HTML>",
            "\n<p>One</p>\n"},
        {"<html><head></head><body><p>Unended", "<p>Unended"},
        {"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"><b>x</b>", "<b>x</b>"},
        {"<META charset='utf-8'>\n<i>y</i>", "\n<i>y</i>"},
        {"<bodyguard>z</bodyguard><p>held</p>", "<bodyguard>z</bodyguard><p>held</p>"},
        {"<p>plain <b>fragment</b></p>", "<p>plain <b>fragment</b></p>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        system->set_by_another({{"text/html", c.markup}});
        std::string back;
        const auto formatted = clip.get(html_clipboard_format);
        ASSERT_TRUE(formatted);
        ASSERT_TRUE(extract_fragment(*formatted, back));
        EXPECT_EQ(back, c.fragment);
    }
}

TEST(clipboard, offers_a_paste_of_markup_with_its_fragment_or_of_text)
{
    // Ours: the markup's offsets must hold, the text must have something.
    clipboard own;
    EXPECT_FALSE(own.offers_paste());
    own.set(text_clipboard_format, "");
    EXPECT_FALSE(own.offers_paste());
    own.set(html_clipboard_format, "no header");
    EXPECT_FALSE(own.offers_paste());
    own.set(html_clipboard_format, make_html_format("<b>x</b>"));
    EXPECT_TRUE(own.offers_paste());
    own.set_only(text_clipboard_format, "words");
    EXPECT_TRUE(own.offers_paste());

    // Another program's: by the types it offers.
    auto system = std::make_shared<platform::clipboard::memory_clipboard>();
    clipboard bound(system);
    for (const auto& [formats, offered] : std::vector<std::pair<platform::clipboard::format_map, bool>> {
             {{}, false}, {{{"image/png", "..."}}, false}, {{{"text/html", "<i>y</i>"}}, true}, {{{"text/plain", "z"}}, true}}) {
        system->set_by_another(formats);
        EXPECT_EQ(bound.offers_paste(), offered) << formats.size();
    }
    bound.clear();
    EXPECT_FALSE(bound.offers_paste());
}

// A program that answers every type it is asked for with its text, whatever types it says
// it offers, as some command-line clipboard tools do.
class answers_any_type final : public platform::clipboard::system_clipboard {
public:
    std::optional<std::string> get(std::string_view) override { return "one\tTAB\n\nthree"; }
    bool has(std::string_view format) override { return format == platform::clipboard::text_type; }
    void set(platform::clipboard::format_map) override { }
    bool owns() const override { return false; }
};

TEST(clipboard, text_another_program_offers_alone_is_never_taken_as_markup)
{
    clipboard clip(std::make_shared<answers_any_type>());
    EXPECT_TRUE(clip.offers_paste());
    EXPECT_EQ(clip.get(html_clipboard_format), std::nullopt);
    EXPECT_EQ(clip.get(text_clipboard_format), std::optional<std::string>("one\tTAB\n\nthree"));
}

TEST(html_format, made_text_reads_back_exactly)
{
    for (const std::string& fragment : {std::string(), std::string("<b>x</b>"), std::string("a\0b", 3)}) {
        const std::string text = make_html_format(fragment);
        std::string out = "old";
        ASSERT_TRUE(extract_fragment(text, out));
        EXPECT_EQ(out, fragment);
        std::size_t start = 0;
        std::size_t end = 0;
        ASSERT_TRUE(parse_fragment_offsets(text, start, end));
        EXPECT_EQ(text.substr(105, 6), "<html>");
    }
}

TEST(html_format, the_end_offsets_move_with_the_fragment_and_keep_their_width)
{
    std::string text = example();
    ASSERT_EQ(text.size(), 400u);
    ASSERT_TRUE(replace_fragment(text, std::string(233, 'n')));
    EXPECT_NE(text.find("StartHTML:0000000105\r\nEndHTML:0000000410\r\nStartFragment:0000000141\r\nEndFragment:0000000374\r\n"),
        std::string::npos);
    std::string fragment;
    ASSERT_TRUE(extract_fragment(text, fragment));
    EXPECT_EQ(fragment, std::string(233, 'n'));

    text = example();
    ASSERT_TRUE(replace_fragment(text, "s"));
    EXPECT_NE(text.find("EndHTML:0000000178\r\nStartFragment:0000000141\r\nEndFragment:0000000142\r\n"), std::string::npos);
}

TEST(html_format, a_value_needing_more_digits_widens_the_header_and_moves_every_offset)
{
    // Three-digit offsets: EndHTML 999 grows by 10 to 1009, so the header grows by one byte
    // and every offset moves by one more.
    std::string text = with_header("077", "999", "090", "100", "");
    ASSERT_EQ(text.size(), 77u);
    text += std::string(13, 'h') + std::string(10, 'f') + std::string(999 - 100, 't');
    ASSERT_EQ(text.size(), 999u);
    ASSERT_TRUE(replace_fragment(text, std::string(20, 'g')));
    EXPECT_EQ(text.substr(0, 78), "Version:0.9\r\nStartHTML:078\r\nEndHTML:1010\r\nStartFragment:091\r\nEndFragment:111\r\n");
    std::string fragment;
    ASSERT_TRUE(extract_fragment(text, fragment));
    EXPECT_EQ(fragment, std::string(20, 'g'));
    EXPECT_EQ(text.size(), 1010u);
}

TEST(html_format, bad_headers_are_refused_and_left_as_they_were)
{
    const std::string page(200, 'x');
    struct bad_case {
        std::string text;
        bool extracts; // the offsets hold, but the fragment starts inside the header
    };
    const bad_case cases[] = {
        {"Version:0.9\r\nStartHTML:0000000010\r\n" + page, false},
        {with_header("1", "2", "0000000000", "0000000050", page), false},
        {with_header("1", "2", "0000000060", "0000000050", page), false},
        {with_header("1", "2", "0000000060", "0000009999", page), false},
        {with_header("1", "2", "60", "99999999999999999999999", page), false},
        {with_header("1", "2", "sixty", "0000000070", page), false},
        {"Version:0.9\r\nStartHTML:1\r\nEndHTML:2\r\nStartSelection:0000000060\r\nEndFragment:0000000070\r\n" + page, false},
        {"Version:0.9\r\nStartHTML:1\r\nEndHTML:2\r\nStartFragment:0000000060\r\nEndFragment:0000000070", false},
        {with_header("1", "2", "0000000010", "0000000070", page), true},
    };
    for (const bad_case& bad : cases) {
        std::string fragment;
        EXPECT_EQ(extract_fragment(bad.text, fragment), bad.extracts) << bad.text;
        std::string text = bad.text;
        EXPECT_FALSE(replace_fragment(text, "new")) << bad.text;
        EXPECT_EQ(text, bad.text);
    }
}

TEST(html_format, knows_the_seven_field_names_in_any_case)
{
    for (const char* name : {"Version", "starthtml", "ENDHTML", "StartFragment", "endfragment", "StartSelection", "EndSelection"})
        EXPECT_TRUE(is_html_format_field(name)) << name;
    for (const char* name : {"SourceURL", "", "End", "StartFragments"})
        EXPECT_FALSE(is_html_format_field(name)) << name;
}

}
}
