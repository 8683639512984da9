/*
 * Checks the Flash object sheet and its helpers. The pure helpers turn settings into PARAM markup
 * and back, strip pixel units and vet movie names. The sheet tests drive the dialog through a
 * scripted host, which runs a script against the sheet once it opens; they then place the built
 * markup on the page and reopen it to see it read back. The page holds an OBJECT with id Other so
 * name clashes can be tested, while store and counters record what the sheet stores and numbers.
 */
#include "editing/tests/document_fixture.h"
#include "editing/tests/object_dialog_fixture.h"

#include "core/markup/escape.h"
#include "core/vocab/markup_snippets.h"
#include "core/vocab/object_kinds.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/flash_dialogs.h"
#include "platform/registry/profile.h"
#include "platform/testing/test_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

// Each test starts from a page with one paragraph and one object whose id is Other.
struct flash_dialogs : document_fixture, object_dialog_parts {
    flash_dialogs()
    {
        load("<html><body><p id=\"p\">x</p><object id=\"Other\" classid=\"clsid:1234\"></object></body></html>");
    }
    // A new movie through the sheet, answered by the script; the markup, empty on Cancel.
    std::string insert(std::function<void(DialogDriver&)> script)
    {
        // Built without an element, so the sheet makes a new movie. The script is registered
        // before DoModal so it runs when the dialog with this caption opens, and markup is built
        // only when the dialog ends with IDOK.
        CFlashPropSheet sheet(context, names, pair());
        ui.expect_dialog(static_cast<int>(IDS_FLASH_CAPTION), std::move(script));
        return sheet.DoModal() == IDOK ? sheet.BuildObjectMarkup(true) : std::string();
    }
    html::element_ptr place(const std::string& markup)
    {
        EXPECT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end, markup), html::S_OK);
        auto objects = doc->all()->tags("OBJECT");
        // The markup is appended at the body's end, so the last OBJECT is the one just placed.
        return objects->item(objects->length() - 1);
    }

    element_name_counter names;
};

TEST(FlashParams, DefaultsAndColoursAsTheParamsCarryThem)
{
    flash_settings defaults;
    // The defaults give eleven PARAMs in a fixed order, flags written as -1 or 0, Base and SAlign
    // empty, and no BGColor because no background is set.
    EXPECT_EQ(build_flash_params(defaults, "m.swf"),
        "<param name=\"Quality\" value=\"High\">\r\n<param name=\"Scale\" value=\"ShowAll\">\r\n"
        "<param name=\"WMode\" value=\"Window\">\r\n<param name=\"Movie\" value=\"m.swf\">\r\n"
        "<param name=\"Base\" value=\"\">\r\n<param name=\"SAlign\" value=\"\">\r\n"
        "<param name=\"Play\" value=\"-1\">\r\n<param name=\"Loop\" value=\"-1\">\r\n"
        "<param name=\"Menu\" value=\"-1\">\r\n<param name=\"DeviceFont\" value=\"0\">\r\n"
        "<param name=\"EmbedMovie\" value=\"0\">\r\n");
    flash_settings red;
    red.background = "#FF0000";
    red.align = 4;
    red.base = "http://h/a?\"b\"&c";
    // The movie path carries the download suffix, as a movie travelling with the message does.
    const auto params = build_flash_params(red, "/w/m.swf" + std::string(flash_download_suffix));
    // The colour is written without its "#", which reading puts back. The base is escaped as an
    // attribute value, so its quotes and ampersand survive the round trip.
    EXPECT_NE(params.find("<param name=\"BGColor\" value=\"FF0000\">"), std::string::npos);
    EXPECT_NE(params.find("value=\"http://h/a?&quot;b&quot;&amp;c\""), std::string::npos) << params;
    const auto read = read_flash_params(params);
    EXPECT_EQ(read.background, "#FF0000");
    EXPECT_EQ(read.align, 4);
    EXPECT_EQ(read.base, red.base);
    EXPECT_EQ(read.movie, "/w/m.swf") << "one suffix comes off";
    // Unknown values keep the defaults; flags read any number.
    const auto odd = read_flash_params("<PARAM NAME=quality VALUE=best><param name=\"play\" value=\"0\">"
                                       "<param name=\"Loop\" value=\"7\"><param name=\"scale\" value=\"noborder\">");
    // Param names and values are matched regardless of case, so "noborder" gives scale 1, and a
    // Loop of 7 reads as 1.
    EXPECT_EQ(odd.quality, 3);
    EXPECT_EQ(odd.play, 0);
    EXPECT_EQ(odd.loop, 1);
    EXPECT_EQ(odd.scale, 1);
}

TEST(FlashParams, SizesLoseOnlyTheirPixelUnit)
{
    // Only a trailing px, in any case, is removed; a percentage or a bare number is kept, and "px"
    // alone leaves an empty size.
    for (const auto& [style, read] : std::vector<std::pair<std::string, std::string>> {
             {"240px", "240"}, {"240PX", "240"}, {"50%", "50%"}, {"5", "5"}, {"", ""}, {"px", ""}})
        EXPECT_EQ(flash_size_from_style(style), read) << style;
}

TEST_F(flash_dialogs, names_must_be_script_names_no_other_object_has)
{
    struct name_case {
        std::string typed;
        std::string old_name;
        unsigned problem;
        std::string kept;
    };
    // Leading blanks are trimmed from the name handed back. A leading digit, a blank, a dash, a
    // non-ASCII letter or an empty name is invalid, and "Other" clashes with the page's object
    // unless it is the name being edited.
    for (const auto& c : std::vector<name_case> {
             {"  Movie_1", "", 0, "Movie_1"},
             {"_x", "", 0, "_x"},
             {"1movie", "", IDS_FLASH_NAME_NOT_VALID, "1movie"},
             {"my movie", "", IDS_FLASH_NAME_NOT_VALID, "my movie"},
             {"my-movie", "", IDS_FLASH_NAME_NOT_VALID, "my-movie"},
             {"caf\xc3\xa9", "", IDS_FLASH_NAME_NOT_VALID, "caf\xc3\xa9"},
             {"", "", IDS_FLASH_NAME_NOT_VALID, ""},
             {"Other", "", IDS_FLASH_NAME_NOT_UNIQUE, "Other"},
             {"Other", "Other", 0, "Other"},
         }) {
        std::string name = c.typed;
        EXPECT_EQ(flash_name_problem(name, c.old_name, pair()), c.problem) << c.typed;
        EXPECT_EQ(name, c.kept);
    }
}

TEST_F(flash_dialogs, a_new_movie_travels_with_the_message_and_reads_back_unchanged)
{
    // The script types the movie path and picks Red, leaving every other field at its default.
    const auto markup = insert([&](DialogDriver& d) {
        d.type(1168, "/movies/intro.swf");
        d.select(1173, "Red");
        d.ok();
    });
    ASSERT_FALSE(markup.empty());
    // The store's record for flash file 1 holds the source path the movie was stored under; the
    // markup must point at that path plus the download suffix.
    const auto source = store.maps_[0].flashfiles.at(1).source.str();
    const auto travelling = source + std::string(flash_download_suffix);
    EXPECT_TRUE(markup.starts_with("<object classid=\"" + core::GetFlashClassId() + "\" id=\"ShockwaveFlash1\""))
        << markup;
    // With no size given, both dimensions are 240px, in the style and on the EMBED, and the
    // object's quorbis_id is flashfile1.
    EXPECT_NE(markup.find("style=\" HEIGHT: 240px; WIDTH: 240px\" quorbis_id=\"flashfile1\">"), std::string::npos)
        << markup;
    EXPECT_NE(markup.find("<param name=\"Movie\" value=\"" + core::escape_attribute_value(travelling) + "\">"),
        std::string::npos)
        << markup;
    EXPECT_NE(markup.find("<EMBED SRC=\"" + core::escape_attribute_value(travelling) + "\" pluginspage="),
        std::string::npos)
        << markup;
    EXPECT_NE(markup.find("type=\"application/x-shockwave-flash\" WIDTH=\"240px\" HEIGHT=\"240px\"></EMBED></object>"),
        std::string::npos)
        << markup;
    EXPECT_NE(markup.find("<param name=\"BGColor\" value=\"FF0000\">"), std::string::npos);

    // Opened and confirmed untouched, the object is written again as it was.
    auto object = place(markup);
    std::string before;
    object->outer_html(before);
    {
        // Constructed from the placed element, so the sheet edits that object and fills its fields
        // from the object's markup.
        CFlashPropSheet sheet(context, object, pair());
        ui.expect_dialog(static_cast<int>(IDS_FLASH_CAPTION), [&](DialogDriver& d) {
            // The path field shows the source without the suffix, the colour list is back on Red
            // and box 1174 is unchecked.
            EXPECT_EQ(d.current().GetDlgItemText(1168), source);
            EXPECT_EQ(d.current().item(1173).items.at(static_cast<std::size_t>(d.current().get_cur_sel(1173))), "Red");
            EXPECT_FALSE(d.current().IsDlgButtonChecked(1174));
            d.ok();
        });
        ASSERT_EQ(sheet.DoModal(), IDOK);
        // The element is replaced in place, so the object is looked up again by id before
        // comparing.
        ASSERT_TRUE(sheet.ReplaceObjectElement(object));
    }
    object = doc->all()->item("ShockwaveFlash1");
    ASSERT_NE(object, nullptr);
    std::string after;
    object->outer_html(after);
    EXPECT_EQ(after, before);
    // Reopening did not store the movie a second time, and the flashfile counter still stands at
    // 1.
    EXPECT_EQ(store.calls, std::vector<std::string> {"flashfile 1"}) << "the movie is not copied again";
    EXPECT_EQ(counters.value(core::flashfile), 1);
}

TEST_F(flash_dialogs, a_movie_outside_keeps_its_address_and_a_quote_in_it_stays_inside_its_attribute)
{
    const auto markup = insert([&](DialogDriver& d) {
        // Checking box 1174 disables item 3 and changes the path field's hint to ask for a URL.
        d.click(1174);
        EXPECT_FALSE(d.current().item(3).enabled);
        EXPECT_EQ(d.hover(1168), "Please enter a URL when hosting the pull file outside of Quorbis");
        // Quotes in the movie and base addresses must be escaped inside their attributes, so both
        // read back exactly.
        d.type(1168, "http://h/m\".swf");
        d.type(1169, "http://h/\"base\"");
        d.ok();
    });
    auto object = place(markup);
    auto embeds = object->all()->tags("EMBED");
    ASSERT_EQ(embeds->length(), 1);
    html::value src;
    embeds->item(0L)->get_attribute("src", src);
    // A movie hosted outside keeps its address as typed, with no download suffix.
    EXPECT_EQ(src.to_text(), "http://h/m\".swf") << "no suffix for a movie hosted outside";
    std::string inner;
    object->inner_html(inner);
    const auto read = read_flash_params(inner);
    EXPECT_EQ(read.movie, "http://h/m\".swf");
    EXPECT_EQ(read.base, "http://h/\"base\"");
}

TEST_F(flash_dialogs, a_movie_given_by_an_address_is_refused_until_it_is_hosted_outside)
{
    // Nothing fetches a movie from the web: one meant to travel with the message must be a
    // file here, or the message would be saved without it.
    const auto markup = insert([&](DialogDriver& d) {
        // Both addresses, whatever their case, are refused while box 1174 is unchecked: the
        // message box comes up and the sheet stays open.
        for (const char* address : {"http://media.example/m.swf", "HTTPS://media.example/m.swf"}) {
            d.type(1168, address);
            ui.expect_message("A Movie File given by a URL cannot travel with the message.\n\nCheck \"Flash File will "
                              "be hosted outside of Quorbis server\" to keep the URL, or choose the file on this computer.",
                MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.ok();
            EXPECT_FALSE(d.sheet()->ended()) << address;
        }
        // Once the box is checked, the last address typed is accepted and kept without a suffix.
        d.click(1174);
        d.ok();
    });
    auto object = place(markup);
    std::string inner;
    object->inner_html(inner);
    EXPECT_EQ(read_flash_params(inner).movie, "HTTPS://media.example/m.swf");
    EXPECT_EQ(markup.find(flash_download_suffix), std::string::npos) << markup;
}

TEST_F(flash_dialogs, the_sheet_keeps_a_page_that_lacks_its_movie_or_a_good_name)
{
    CFlashPropSheet sheet(context, names, pair());
    ui.expect_dialog(static_cast<int>(IDS_FLASH_CAPTION), [&](DialogDriver& d) {
        // OK with an empty path brings up the message and keeps the sheet open.
        ui.expect_message("Please, enter the path or URL to the Movie File", MB_OK | MB_ICONEXCLAMATION, IDOK);
        d.ok();
        EXPECT_FALSE(d.sheet()->ended());
        d.type(1168, "/m.swf");
        d.switch_page(1);
        // The name typed here is trimmed to "Other", which clashes with the page's object.
        d.type(1019, " Other");
        ui.expect_message("Name is not unique.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        d.ok();
        d.type(1019, "   Fresh");
        // A percentage width is refused, since only an integer from 0 to 999 is accepted.
        d.type(1063, "50%");
        ui.expect_message("Please enter an integer between 0 and 999.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        d.ok();
        d.type(1063, "300");
        d.ok();
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    // The stored name has lost its leading blanks.
    EXPECT_EQ(sheet.tag_page.name, "Fresh");
    EXPECT_EQ(sheet.tag_page.width, "300");
}

}
}
