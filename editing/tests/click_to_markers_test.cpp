/*
 * Checks the click-to-talk placeholders and the page font command. Marker strings are built from
 * settings structs, checked for values they can carry, and read back either from raw page text or
 * from a live headless document, where the placeholder DIV is written and then replaced. The font
 * tests set a face and a size on a loaded page and read each element's inline style. The document
 * tests rely on the fixture's load, which runs queued work before any query.
 */
#include "editing/tests/document_fixture.h"

#include "editing/document/click_to_markers.h"
#include "editing/document/page_font.h"
#include "core/markup/css_text.h"
#include "platform/strings/string_table.h"
#include "platform/testing/test_services.h"

namespace editing::testing {
namespace {

// Loaded once through a function-local static, so every test shares one table; the write calls
// take it to fill in the placeholder's visible text.
const platform::strings::string_table& program_strings()
{
    static const auto loaded = platform::strings::string_table::load(platform::testing::share_folder() + "/talverin/strings.txt");
    return loaded;
}

TEST(ClickToMarkers, AreWrittenAsTheServiceReadsThem)
{
    // Empty name and offer leave their keys out. The offer is quoted because it may hold blanks,
    // and forceurl is a bare word that appears only when set.
    EXPECT_EQ(make_c2t_form_marker({"C1", "S1", "", "", false}), "(c2t_form center=C1 service=S1)");
    EXPECT_EQ(make_c2t_form_marker({"C1", "S1", "N", "Call us now", true}),
        "(c2t_form center=C1 service=S1 name=N offer=\"Call us now\" forceurl)");
    // With use_url_param set, urlparam is written and the three URLs are left out even though they
    // are filled; cgidata appears because it is 1, and mode 1 gives CALL2.
    EXPECT_EQ(make_c2t_button_marker({"C1", "S1", 1, true, "U", "on", "off", "sat", 1}),
        "(c2t_button center=C1 service=S1 mode=CALL2 urlparam=U cgidata=1)");
    // Without use_url_param, onurl and saturl are written and the empty off URL is dropped. Mode 0
    // gives CALL1, and a cgi_data of 0 adds no key.
    EXPECT_EQ(make_c2t_button_marker({"C1", "S1", 0, false, "U", "on", "", "sat", 0}),
        "(c2t_button center=C1 service=S1 mode=CALL1 onurl=on saturl=sat)");
    // A mode other than 0 or 1 becomes undefined_mode, and an empty urlparam is omitted even
    // though use_url_param is set.
    EXPECT_EQ(make_c2t_button_marker({"C", "S", 5, true, "", "", "", "", 0}),
        "(c2t_button center=C service=S mode=undefined_mode)");
}

// Each value read back, the last one before ")" included; a key that is not written leaves
// the preset value.
TEST(ClickToMarkers, ReadBackWhatTheyCarry)
{
    struct form_case {
        c2t_form_settings written;
    };
    for (const auto& c : std::vector<form_case> {
             {{"C1", "S1", "", "", false}},
             {{"C1", "S1", "tmpl", "", false}},
             {{"C1", "S1", "", "Save 20% (today) on calls", true}},
             {{"C1", "S1", "n", "x", true}},
         }) {
        // Every field starts at "-" and force_url starts at the opposite of the written value, so
        // each check passes only if the reader really overwrote that field.
        c2t_form_settings read {"-", "-", "-", "-", !c.written.force_url};
        // The marker sits inside a comment after other body markup, as a page holds it. The third
        // case shows that parentheses inside a quoted offer do not end the marker early.
        read_c2t_form_marker("<P>x</P><!--quorbis_c2t_form{" + make_c2t_form_marker(c.written) + "}-->", read);
        EXPECT_EQ(read.center, c.written.center);
        EXPECT_EQ(read.service, c.written.service);
        EXPECT_EQ(read.name, c.written.name.empty() ? "-" : c.written.name);
        EXPECT_EQ(read.offer, c.written.offer.empty() ? "-" : c.written.offer);
        EXPECT_EQ(read.force_url, c.written.force_url);
    }
    struct button_case {
        c2t_button_settings written;
        c2t_button_settings expected;
    };
    // The preset values differ from anything written, so a key left out of the marker shows up in
    // the expected row as the preset.
    const c2t_button_settings preset {"-", "-", 7, true, "-", "-", "-", "-", 3};
    // In the third case, mode 5 is written as undefined_mode and reads as no mode, so 7 stays.
    // use_url_param hides the three URLs and a cgi_data of 0 writes no key, so those keep "-" and
    // 3.
    for (const auto& c : std::vector<button_case> {
             {{"C", "S", 0, false, "", "", "", "", 0}, {"C", "S", 0, false, "-", "-", "-", "-", 3}},
             {{"C", "S", 1, false, "", "http://on/?a=b", "", "http://sat/", 1},
                 {"C", "S", 1, false, "-", "http://on/?a=b", "-", "http://sat/", 1}},
             {{"C", "S", 5, true, "p=1", "on", "off", "sat", 0}, {"C", "S", 7, true, "p=1", "-", "-", "-", 3}},
         }) {
        auto read = preset;
        // The button marker is nested in an img src inside the comment, so the reader must find it
        // in that form.
        read_c2t_button_marker("<!--quorbis_c2t_button{<img src=\"" + make_c2t_button_marker(c.written) + "\">}-->", read);
        EXPECT_EQ(read.center, c.expected.center);
        EXPECT_EQ(read.service, c.expected.service);
        EXPECT_EQ(read.mode, c.expected.mode);
        EXPECT_EQ(read.use_url_param, c.expected.use_url_param);
        EXPECT_EQ(read.url_param, c.expected.url_param);
        EXPECT_EQ(read.on_url, c.expected.on_url);
        EXPECT_EQ(read.off_url, c.expected.off_url);
        EXPECT_EQ(read.sat_url, c.expected.sat_url);
        EXPECT_EQ(read.cgi_data, c.expected.cgi_data);
    }
}

TEST(ClickToMarkers, RefuseValuesTheyCannotCarry)
{
    // Each value holds a blank, ")", "}", a quote, "--" or a tab, any of which could end the
    // marker, its brace or the surrounding comment.
    for (const char* value : {"a b", "a)", "a}", "a\"b", "a--b", "a\tb"})
        EXPECT_FALSE(is_c2t_marker_value(value)) << value;
    EXPECT_TRUE(is_c2t_marker_value("http://host/x?a=b&c=d"));
    // An offer is quoted, so blanks and parentheses are allowed, but a quote, "}" or "--" still is
    // not.
    EXPECT_TRUE(is_c2t_offer_value("Call (now) and save"));
    for (const char* value : {"a}", "say \"hi\"", "a--b"})
        EXPECT_FALSE(is_c2t_offer_value(value)) << value;
    // One bad field, here an on URL with a blank, makes the whole settings unwritable.
    EXPECT_FALSE(is_writable(c2t_button_settings {"C", "S", 0, false, "", "http://x/a b", "", "", 0}));
}

TEST_F(document_fixture, click_to_placeholders_replace_each_other_and_read_back)
{
    load("<html><body><p id=\"p\">x</p></body></html>");
    auto range = doc->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(by_id("p")), html::S_OK);
    // Collapsing to the end of the paragraph's text puts the caret after "x", where the
    // placeholder is then written.
    range->collapse(false);
    range->select();

    c2t_form_settings untouched {"keep", "keep", "keep", "keep", true};
    // The page holds no placeholder yet, so parsing must leave every field as it was.
    parse_c2t_form_marker(pair(), untouched);
    EXPECT_EQ(untouched.center, "keep");
    EXPECT_TRUE(untouched.force_url);

    ASSERT_TRUE(write_c2t_form_object(pair(), program_strings(), {"C1", "S1", "", "an offer", false}));
    const auto first = body_html();
    EXPECT_NE(first.find("This place will be substituted by Click-To-Talk form"), std::string::npos) << first;
    EXPECT_NE(first.find("quorbis_c2t_form{(c2t_form center=C1 service=S1 offer=\"an offer\")}"), std::string::npos)
        << first;
    // A second write replaces the first placeholder instead of adding another, which the single
    // DIV confirms.
    ASSERT_TRUE(write_c2t_form_object(pair(), program_strings(), {"C2", "S2", "", "", true}));
    EXPECT_EQ(doc->all()->tags("DIV")->length(), 1) << body_html();
    c2t_form_settings read;
    parse_c2t_form_marker(pair(), read);
    EXPECT_EQ(read.center, "C2");
    EXPECT_EQ(read.service, "S2");
    EXPECT_TRUE(read.force_url);

    // A value the marker cannot carry writes nothing.
    EXPECT_FALSE(write_c2t_button_object(pair(), program_strings(), {"C", "S", 0, false, "", "a b", "", "", 0}));
    // No button DIV is found, so the refused write left nothing behind.
    EXPECT_EQ(find_c2t_button_div(pair()), nullptr);
    ASSERT_TRUE(write_c2t_button_object(pair(), program_strings(), {"C", "S", 1, false, "", "http://on/", "", "", 1}));
    c2t_button_settings button;
    parse_c2t_button_marker(pair(), button);
    EXPECT_EQ(button.mode, 1);
    EXPECT_EQ(button.on_url, "http://on/");
    EXPECT_EQ(button.cgi_data, 1);
}

TEST_F(document_fixture, the_page_font_reaches_the_body_xmp_and_pre)
{
    load("<html><body><pre id=\"pre\">a</pre><xmp id=\"xmp\">b</xmp><p id=\"p\">c</p></body></html>");
    // A size of 0 sets only the family. The style goes on the body and on each PRE and XMP present
    // now, not on the P.
    set_page_font(pair(), 0, "Courier New");
    auto style_of = [&](std::string_view id, std::string_view property) {
        return (id == "body" ? doc->body() : by_id(id))->style()->get(property);
    };
    for (std::string_view id : {"body", "pre", "xmp"}) {
        EXPECT_EQ(style_of(id, "font-family"), "Courier New") << id;
        EXPECT_EQ(style_of(id, "font-size"), "") << id;
    }
    EXPECT_EQ(style_of("p", "font-family"), "");
    // A PRE added after the call gets no style until the next set_page_font, which then gives it
    // the 12pt size too.
    ASSERT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end, "<pre id=\"later\">d</pre>"), html::S_OK);
    EXPECT_EQ(style_of("later", "font-family"), "");
    set_page_font(pair(), 12, "Arial");
    EXPECT_EQ(style_of("later", "font-size"), "12pt");
    EXPECT_EQ(style_of("body", "font-family"), "Arial");
}

TEST_F(document_fixture, a_page_font_name_adds_no_style_of_its_own)
{
    load("<html><body style=\"color: red\"><pre id=\"pre\">a</pre></body></html>");
    // Each face carries CSS or markup punctuation: a semicolon with a new declaration, a closing
    // brace, a quote followed by a tag, or a line break.
    for (std::string_view face : {"Evil; background: url(http://x/)", "Evil} body {color: blue", "Evil\"><script>",
             "Evil\r\ncolor: blue"}) {
        set_page_font(pair(), 10, face);
        for (auto element : {doc->body(), by_id("pre")}) {
            auto style = element->style();
            EXPECT_EQ(style->get("font-size"), "10pt") << face;
            EXPECT_EQ(style->get("background"), "") << face;
            EXPECT_EQ(style->get("color"), element == doc->body() ? "red" : "") << face;
            // The face is stored only as the quoted family that css_font_family gives. So the
            // punctuation adds no background or colour, and the body's own red stays.
            EXPECT_EQ(style->get("font-family"), core::css_font_family(face)) << face;
            EXPECT_EQ(style->get("font-family").front(), '"') << face;
        }
        std::string page;
        ASSERT_EQ(doc->body()->outer_html(page), html::S_OK);
        // The serialized body must hold no script tag, which shows the quote in the third face did
        // not close the style attribute.
        EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    }
}

}
}
