/*
 * Drives the page-level dialogs through a scripted host and checks what they write back: the
 * horizontal rule, the marquee, the charset, the background picture, the background sound and the
 * symbol picker. A test queues a script with expect_dialog, and DoModal runs that script against
 * the dialog's controls. The test then checks the dialog's result field, or the element after an
 * Apply call. Any message box a step raises must already be queued with expect_message, with the
 * answer the host should give. The page_dialogs fixture loads a one-paragraph page and has helpers
 * to add a marquee and to read attributes back.
 */
#include "editing/tests/document_fixture.h"
#include "editing/tests/object_dialog_fixture.h"

#include "core/markup/ascii.h"
#include "editing/dialogs/page_dialogs.h"
#include "editing/dialogs/rule_marquee_dialogs.h"
#include "editing/dialogs/symbol_dialog.h"
#include "platform/registry/profile.h"
#include "platform/testing/test_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

#include <algorithm>
#include <functional>
#include <map>

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

// Every test starts on the same page, a paragraph with id "p" whose text is "x". A test that needs
// another page calls load again.
struct page_dialogs : document_fixture, object_dialog_parts {
    page_dialogs() { load("<html><body><p id=\"p\">x</p></body></html>"); }

    // Appends a marquee with the fixed id "m" at the end of the body and returns it by that id.
    // The attribute text is pasted raw into the start tag, so callers must pass well-formed
    // attributes. Because the id is fixed, a test that needs several marquees reloads the page
    // before each one.
    html::element_ptr marquee(std::string_view attributes, std::string_view text = "Hi")
    {
        EXPECT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end,
                      "<marquee id=\"m\" " + std::string(attributes) + ">" + std::string(text) + "</marquee>"),
            html::S_OK);
        return by_id("m");
    }
    // Reads an attribute through get_attribute and returns it as text, without checking the return
    // code. The tests expect "" for an attribute the element does not carry.
    std::string attribute(const html::element_ptr& e, std::string_view name)
    {
        html::value v;
        e->get_attribute(name, v);
        return v.to_text();
    }
    std::string outer(const html::element_ptr& e)
    {
        std::string out;
        e->outer_html(out);
        return out;
    }

    // Handed to each CBgSound. After a file is picked, it holds that file's folder, so
    // "/sounds/tune.mid" leaves "/sounds".
    std::string last_sound_folder;
};

// Each row gives the alignment, width, size, noshade flag and colour, followed by the exact tag
// expected. An empty alignment still writes align="", while "Default" drops the attribute. An
// empty width or size is left out, "Center" is written in lower case, and noshade is a bare
// attribute.
TEST(RuleMarkup, AttributesFollowTheDialogsChoices)
{
    struct rule_case {
        std::string alignment, width, size;
        bool noshade;
        std::string color, expected;
    };
    for (const auto& c : std::vector<rule_case> {
             {"", "100%", "", false, "", "<hr align=\"\" width=\"100%\" >"},
             {"Default", "300", "5", false, "", "<hr width=\"300\" size=\"5\" >"},
             {"Center", "50%", "", true, "#FF0000", "<hr align=\"center\" width=\"50%\" noshade color=\"#FF0000\" >"},
             {"Left", "", "", false, "", "<hr align=\"left\" >"},
         })
        EXPECT_EQ(rule_markup(c.alignment, c.width, c.size, c.noshade, c.color), c.expected) << c.expected;
}

// run builds a fresh CHrProperties for each script and returns its markup only when DoModal gives
// IDOK. A refused or cancelled run returns "cancelled", which can never be mistaken for real
// markup.
TEST_F(page_dialogs, the_rule_dialog_opens_on_no_alignment_and_writes_what_was_chosen)
{
    const auto run = [&](std::function<void(DialogDriver&)> script) {
        CHrProperties dialog(program_templates(), ui);
        ui.expect_dialog(CHrProperties::IDD, std::move(script));
        return dialog.DoModal() == IDOK ? dialog.markup : std::string("cancelled");
    };
    // On opening, no alignment is selected and buttons 1079 and 1071 are checked. Size edit 1064
    // starts disabled. Pressing OK untouched gives the same tag as the first RuleMarkup row.
    EXPECT_EQ(run([](DialogDriver& d) {
        EXPECT_EQ(d.current().get_cur_sel(1080), -1);
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1079));
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1071)) << "the width is in percent";
        EXPECT_FALSE(d.current().item(1064).enabled);
        d.ok();
    }),
        "<hr align=\"\" width=\"100%\" >");
    // "Default" removes align, and clicking 1070 moves the width out of percent, so "300" is
    // written without "%". Button 1081 is clicked before typing into 1064, which starts disabled.
    // After 1075 is clicked the tag has noshade, and "Red" becomes #FF0000.
    EXPECT_EQ(run([](DialogDriver& d) {
        d.select(1080, "Default");
        d.click(1070);
        d.type(1063, "300");
        d.click(1081);
        d.type(1064, "5");
        d.click(1075);
        d.select(1076, "Red");
        d.ok();
    }),
        "<hr width=\"300\" size=\"5\" noshade color=\"#FF0000\" >");
    // A width past its range is refused and the dialog stays open.
    EXPECT_EQ(run([&](DialogDriver& d) {
        d.type(1063, "101");
        // The message is queued before ok() because the check runs while OK is being handled. The
        // limit of 100 applies because the percent unit, 1071, is still checked.
        ui.expect_message("Please enter an integer between 0 and 100.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        d.ok();
        // The dialog did not end, which shows that OK was refused. Cancel then closes it, so run
        // returns "cancelled".
        EXPECT_FALSE(d.current().ended());
        d.cancel();
    }),
        "cancelled");
}

// A CMarqueeProps built without an element opens on its defaults. Its choices are applied
// afterwards to a marquee inserted with no attributes.
TEST_F(page_dialogs, a_new_marquee_gets_the_defaults_and_the_chosen_sizes)
{
    auto element = marquee("");
    CMarqueeProps dialog(program_templates(), ui);
    ui.expect_dialog(CMarqueeProps::IDD, [](DialogDriver& d) {
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1164));
        EXPECT_FALSE(d.current().item(1066).enabled) << "the loop count waits while it runs continuously";
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1355));
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1208));
        EXPECT_EQ(d.current().GetDlgItemText(1349), "10");
        // The typed text holds "<" and "&". Reading it back unchanged at the end shows it is
        // stored as text, not parsed as markup.
        d.type(1206, "Sale <today> & more");
        d.click(1214);
        d.type(1063, "200");
        d.click(1163);
        d.click(2073);
        d.type(1064, "50");
        d.click(1358);
        d.click(1210);
        d.ok();
    });
    // Once applied, these choices read back as width 200px, height 50%, loop -1, direction up,
    // behavior alternate and scrollAmount 6.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.ApplyToMarquee(element);
    std::string text;
    element->inner_text(text);
    EXPECT_EQ(text, "Sale <today> & more");
    EXPECT_EQ(element->style()->get("width"), "200px");
    EXPECT_EQ(element->style()->get("height"), "50%");
    html::value v;
    element->get(html::facet::marquee, "loop", v);
    // The loop is -1 because the continuous box, 1164, was left checked.
    EXPECT_EQ(v.to_int32(), -1);
    element->get(html::facet::marquee, "direction", v);
    EXPECT_EQ(v.to_text(), "up");
    element->get(html::facet::marquee, "behavior", v);
    EXPECT_EQ(v.to_text(), "alternate");
    element->get(html::facet::marquee, "scrollAmount", v);
    EXPECT_EQ(v.to_int32(), 6);
    // No colour was chosen, so no bgcolor is written.
    EXPECT_EQ(attribute(element, "bgcolor"), "");
}

TEST_F(page_dialogs, an_existing_marquee_reads_back_and_automatic_clears_its_colour)
{
    struct read_case {
        std::string attributes;
        bool continuously;
        std::string loop_count;
        int direction_radio;
        int behavior_radio;
        std::string width;
        int width_radio;
    };
    // Loops of 0 and -1 both open as continuous with a count of "0", while a loop of 3 opens with
    // the box cleared and "3" shown. A width attribute of "200PX" shows as 200 in pixels (1070),
    // and a style width of 50% shows as 50 in percent (1071). The unrecognised values "sideways"
    // and "odd" each land on the radio listed in their row.
    for (const auto& c : std::vector<read_case> {
             {"loop=\"0\" direction=\"up\"", true, "0", 1358, 1208, "", 1070},
             {"loop=\"-1\" direction=\"sideways\" behavior=\"slide\"", true, "0", 1358, 1209, "", 1070},
             {"loop=\"3\" direction=\"right\" behavior=\"odd\" width=\"200PX\"", false, "3", 1356, 1210, "200", 1070},
             {"style=\"width: 50%\"", true, "0", 1355, 1208, "50", 1071},
         }) {
        // The page is reloaded for each case, so the fixed id "m" names only the new marquee.
        load("<html><body><p id=\"p\">x</p></body></html>");
        auto element = marquee(c.attributes);
        CMarqueeProps dialog(element, program_templates(), ui);
        ui.expect_dialog(CMarqueeProps::IDD, [&](DialogDriver& d) {
            EXPECT_EQ(d.current().IsDlgButtonChecked(1164), c.continuously) << c.attributes;
            EXPECT_EQ(d.current().GetDlgItemText(1066), c.loop_count) << c.attributes;
            EXPECT_TRUE(d.current().IsDlgButtonChecked(c.direction_radio)) << c.attributes;
            EXPECT_TRUE(d.current().IsDlgButtonChecked(c.behavior_radio)) << c.attributes;
            EXPECT_EQ(d.current().GetDlgItemText(1063), c.width) << c.attributes;
            // The unit radio is checked only when a width is shown. With no width, neither radio
            // is tested.
            if (!c.width.empty())
                EXPECT_TRUE(d.current().IsDlgButtonChecked(c.width_radio)) << c.attributes;
            d.ok();
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        dialog.ApplyToMarquee(element);
        html::value loop;
        element->get(html::facet::marquee, "loop", loop);
        // After apply, a continuous marquee writes loop -1; otherwise the count shown, 3, is
        // written back.
        EXPECT_EQ(loop.to_int32(), c.continuously ? -1 : 3) << c.attributes;
        EXPECT_EQ(attribute(element, "width"), "") << "the size moved into the style";
    }

    load("<html><body><p id=\"p\">x</p></body></html>");
    // The dialog reads bgcolor="red", and applying it unchanged writes it back as a hex value. The
    // comparison is in lower case so the letter case of the written value does not matter.
    auto coloured = marquee("bgcolor=\"red\"");
    CMarqueeProps keep(coloured, program_templates(), ui);
    ui.expect_dialog(CMarqueeProps::IDD, [](DialogDriver& d) { d.ok(); });
    ASSERT_EQ(keep.DoModal(), IDOK);
    keep.ApplyToMarquee(coloured);
    EXPECT_EQ(core::ascii_lowercase(attribute(coloured, "bgcolor")), "#ff0000");

    // Choosing "Automatic" in 1173 removes bgcolor altogether instead of writing an empty colour.
    CMarqueeProps automatic(coloured, program_templates(), ui);
    ui.expect_dialog(CMarqueeProps::IDD, [](DialogDriver& d) {
        d.select(1173, "Automatic");
        d.ok();
    });
    ASSERT_EQ(automatic.DoModal(), IDOK);
    automatic.ApplyToMarquee(coloured);
    EXPECT_EQ(attribute(coloured, "bgcolor"), "");
}

}
}

namespace editing::testing {
namespace {

// A preset that matches a listed entry selects that entry regardless of case, and the listed
// spelling is written: "utf-8" selects entry 6 and writes "UTF-8". An unlisted preset shows as
// text with no selection and is written as it was. Choosing an entry writes that entry's own
// spelling, and typed text is written as typed.
TEST_F(page_dialogs, the_charset_dialog_takes_a_listed_spelling_or_the_text_as_typed)
{
    struct charset_case {
        std::string preset;
        int selected;        // the entry selected at the start, -1 for none
        std::string choose;  // an entry to choose, or "type:<text>"
        std::string written;
    };
    for (const auto& c : std::vector<charset_case> {
             {"utf-8", 6, "", "UTF-8"},
             {"windows-1250", -1, "", "windows-1250"},
             {"iso-8859-1", 0, "Korean (EUC)", "EUC-KR"},
             {"UTF-8", 6, "type:koi8-r", "koi8-r"},
         }) {
        CCharsetDlg dialog(program_templates(), ui);
        // charset is set before DoModal, so the dialog reads it when it opens.
        dialog.charset = c.preset;
        ui.expect_dialog(CCharsetDlg::IDD, [&](DialogDriver& d) {
            EXPECT_EQ(d.current().get_cur_sel(1038), c.selected) << c.preset;
            if (c.selected < 0)
                EXPECT_EQ(d.current().item(1038).text, c.preset);
            EXPECT_TRUE(d.current().item(IDOK).enabled);
            if (c.choose.starts_with("type:"))
                d.type(1038, c.choose.substr(5));
            else if (!c.choose.empty())
                d.select(1038, c.choose);
            d.ok();
        });
        ASSERT_EQ(dialog.DoModal(), IDOK) << c.preset;
        EXPECT_EQ(dialog.charset, c.written);
    }
    // With an empty charset, OK stays disabled until the combo holds typed text or a selection.
    // Clearing the text disables it again.
    CCharsetDlg empty(program_templates(), ui);
    ui.expect_dialog(CCharsetDlg::IDD, [](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(IDOK).enabled) << "nothing to write yet";
        d.type(1038, "x");
        EXPECT_TRUE(d.current().item(IDOK).enabled);
        d.type(1038, "");
        EXPECT_FALSE(d.current().item(IDOK).enabled);
        d.select(1038, "Chinese (Traditional)");
        EXPECT_TRUE(d.current().item(IDOK).enabled);
        d.cancel();
    });
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

TEST_F(page_dialogs, a_background_picture_is_recorded_first_and_keeps_its_number)
{
    auto body = doc->body();
    // The helper reads the body's current background into the dialog, types the path into 1006 and
    // then runs the rest of the script. It returns true only when OK was pressed and ApplyToBody
    // succeeded.
    const auto set_background = [&](const std::string& path, std::function<void(DialogDriver&)> script) {
        html::value shown;
        body->get(html::facet::body, "background", shown);
        CBgImgPropsDlg dialog(context, shown.to_text());
        ui.expect_dialog(CBgImgPropsDlg::IDD, [&](DialogDriver& d) {
            d.type(1006, path);
            script(d);
        });
        return dialog.DoModal() == IDOK && dialog.ApplyToBody(body);
    };
    const auto ok = [](DialogDriver& d) { d.ok(); };
    // The first picture is recorded as picture1. The background attribute then holds the source
    // kept in the store's entry, not the typed path.
    ASSERT_TRUE(set_background("/pictures/sky.gif", ok));
    EXPECT_EQ(attribute(body, "quorbis_id"), "picture1");
    EXPECT_EQ(attribute(body, "background"), store.maps_[0].pictures.at(1).source);
    // A second picture reuses entry 1 and renames its title to "sea.gif". The counter staying at 1
    // shows that no new number was drawn.
    ASSERT_TRUE(set_background("/pictures/sea.gif", ok));
    EXPECT_EQ(attribute(body, "quorbis_id"), "picture1") << "the second picture replaces the first's source";
    EXPECT_EQ(store.maps_[0].pictures.at(1).title, "sea.gif");
    EXPECT_EQ(counters.value(core::picture), 1);

    // A picture that cannot be placed is told and changes nothing.
    const auto before = attribute(body, "background");
    // The message is queued after ok() has returned, because it comes from ApplyToBody after the
    // dialog has closed. The false result is ApplyToBody's.
    EXPECT_FALSE(set_background("/unplaceable/x.gif", [&](DialogDriver& d) {
        d.ok();
        ui.expect_message("The file /unplaceable/x.gif could not be added to the message: there is no such file.",
            MB_OK | MB_ICONSTOP, IDOK);
    }));
    EXPECT_EQ(attribute(body, "background"), before);
    EXPECT_EQ(attribute(body, "quorbis_id"), "picture1");

    // A folder or a drive is no picture: OK waits.
    for (const std::string path : {"C:\\", "/pictures/", "c:x.gif", ""}) {
        EXPECT_FALSE(set_background(path, [&](DialogDriver& d) {
            EXPECT_FALSE(d.current().item(IDOK).enabled) << path;
            d.cancel();
        }));
    }
}

TEST_F(page_dialogs, a_background_sound_plays_forever_silently_under_one_number)
{
    load("<html><body><bgsound id=\"s\"><p id=\"p\">x</p></body></html>");
    auto sound = by_id("s");
    // With -1 as its third argument, the dialog opens with 1214 checked and edit 1163 disabled at
    // "0". The later call with 3 clears 1214 and shows "3".
    CBgSound first(context, last_sound_folder, -1, 0, "");
    ui.expect_dialog(CBgSound::IDD, [&](DialogDriver& d) {
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1214));
        EXPECT_EQ(d.current().GetDlgItemText(1163), "0");
        EXPECT_FALSE(d.current().item(1163).enabled);
        EXPECT_FALSE(d.current().item(IDOK).enabled) << "no sound chosen yet";
        // The file answer is queued before button 3 is clicked, since the click opens the file
        // chooser that consumes it. Picking a file enables OK.
        ui.expect_open_file(std::string("/sounds/tune.mid"));
        d.click(3);
        EXPECT_TRUE(d.current().item(IDOK).enabled);
        d.ok();
    });
    ASSERT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(last_sound_folder, "/sounds");
    ASSERT_TRUE(first.ApplyToBgSound(sound));
    // The sound is recorded as pullfile1. src stays empty, and the store entry's source goes into
    // its own attribute, with loop -1 for endless play.
    EXPECT_EQ(attribute(sound, "quorbis_id"), "pullfile1");
    EXPECT_EQ(attribute(sound, "src"), "");
    EXPECT_EQ(attribute(sound, "quorbis_src_bgsound"), store.maps_[0].pullfiles.at(1).file.source);
    EXPECT_EQ(attribute(sound, "loop"), "-1");

    // Reopening with a loop of 3 and the recorded source keeps number 1. The counter shows only
    // one number drawn over both applications.
    CBgSound again(context, last_sound_folder, 3, 1, attribute(sound, "quorbis_src_bgsound"));
    ui.expect_dialog(CBgSound::IDD, [&](DialogDriver& d) {
        EXPECT_FALSE(d.current().IsDlgButtonChecked(1214));
        EXPECT_EQ(d.current().GetDlgItemText(1163), "3");
        d.ok();
    });
    ASSERT_EQ(again.DoModal(), IDOK);
    ASSERT_TRUE(again.ApplyToBgSound(sound));
    EXPECT_EQ(attribute(sound, "quorbis_id"), "pullfile1");
    EXPECT_EQ(attribute(sound, "loop"), "3");
    EXPECT_EQ(counters.value(core::pullfile), 1) << "one number over two applications";

    // A sound that cannot be recorded leaves the element as it was.
    CBgSound lost(context, last_sound_folder, 3, 0, "");
    ui.expect_dialog(CBgSound::IDD, [&](DialogDriver& d) {
        d.type(1206, "/unplaceable/gone.wav");
        d.ok();
    });
    ASSERT_EQ(lost.DoModal(), IDOK);
    ui.expect_message("The file /unplaceable/gone.wav could not be added to the message: there is no such file.",
        MB_OK | MB_ICONSTOP, IDOK);
    EXPECT_FALSE(lost.ApplyToBgSound(sound));
    EXPECT_EQ(attribute(sound, "quorbis_id"), "pullfile1");
    EXPECT_EQ(counters.value(core::pullfile), 1);
}

}
}

namespace editing::testing {
namespace {

// Items 0 to 94 map to codes 32 to 126, an offset of 32. Items 95 and 96 map on their own to 128
// and 153. From item 97 on the offset is 64, so 97 maps to 161 and the last item, 191, to 255.
// symbol_text gives each code's text as UTF-8 bytes.
TEST(Symbols, ItemsStandForTheirCharacterCodes)
{
    for (auto [item, code, shown] : std::vector<std::tuple<int, int, std::string>> {
             {0, 32, " "}, {94, 126, "~"}, {95, 128, "\xe2\x82\xac"}, {96, 153, "\xe2\x84\xa2"}, {97, 161, "\xc2\xa1"},
             {191, 255, "\xc3\xbf"}}) {
        EXPECT_EQ(symbol_code(item), code) << item;
        EXPECT_EQ(symbol_text(item), shown) << item;
    }
}

TEST_F(page_dialogs, symbols_go_in_at_the_caret_while_the_dialog_stays_open)
{
    // The caret is placed at the end of the paragraph's text, since collapse(false) keeps the
    // range's end. Selecting the range makes that caret the insertion point.
    auto range = doc->selection()->create_range();
    ASSERT_EQ(range->move_to_element_text(by_id("p")), html::S_OK);
    range->collapse(false);
    range->select();
    CInsertSymbol dialog(program_templates(), ui, pair(), platform::testing::share_folder() + "/talverin/bitmaps");
    ui.expect_dialog(CInsertSymbol::IDD, [&](DialogDriver& d) {
        const auto& list = d.current().item(1200);
        // The list has 192 rows and a 192-image list. Each row shows its own picture with empty
        // text.
        ASSERT_EQ(list.rows.size(), 192u);
        ASSERT_TRUE(list.small_images);
        EXPECT_EQ(list.small_images->count(), 192);
        for (std::size_t row : {0u, 95u, 191u}) {
            EXPECT_EQ(list.row_image(row), static_cast<int>(row)) << "each item shows its own picture";
            EXPECT_EQ(list.row_text(row, 0), "");
        }
        // Clicking 1199 with no item selected inserts nothing.
        d.click(1199);
        EXPECT_EQ(body_html(), "<P id=\"p\">x</P>") << "nothing chosen, nothing inserted";
        // Each click on 1199 inserts the selected item at the caret, and the dialog stays open.
        // Items 95 and 97 therefore follow "x" in that order and remain after Cancel.
        d.select_items(1200, {95});
        d.click(1199);
        d.select_items(1200, {97});
        d.click(1199);
        EXPECT_FALSE(d.current().ended());
        d.cancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(body_html(), "<P id=\"p\">x\xe2\x82\xac\xc2\xa1</P>");

    // Without its pictures the list still offers every symbol, as its text.
    CInsertSymbol bare(program_templates(), ui, pair(), "/nonexistent");
    ui.expect_dialog(CInsertSymbol::IDD, [&](DialogDriver& d) {
        const auto& list = d.current().item(1200);
        EXPECT_FALSE(list.small_images);
        EXPECT_EQ(list.row_image(96), -1);
        EXPECT_EQ(list.row_text(96, 0), "\xe2\x84\xa2");
        d.cancel();
    });
    EXPECT_EQ(bare.DoModal(), IDCANCEL);
}

TEST(Symbols, EachPictureIsItsSymbolsGlyphOnAClearGround)
{
    // Item 0 is the blank; every other cell holds ink, and no two cells look alike but the soft
    // hyphen (173, item 109), which shows as the hyphen (45, item 13).
    const auto pictures = platform::ui::ImageList::load(
        platform::testing::share_folder() + "/talverin/bitmaps/272.png", symbol_picture_width, symbol_picture_mask);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->count(), symbol_count);
    EXPECT_EQ(pictures->height(), symbol_picture_width);
    // Maps each distinct ink pattern to the first item that drew it, so a repeated pattern can be
    // traced back to its first owner.
    std::map<std::vector<bool>, int> looks;
    for (int item = 0; item < symbol_count; ++item) {
        const auto cell = pictures->image(item);
        ASSERT_TRUE(cell);
        std::vector<bool> ink;
        for (int y = 0; y < cell->height(); ++y)
            for (int x = 0; x < cell->width(); ++x)
                ink.push_back(cell->pixel(x, y).has_value());
        // The top-left pixel of each cell has no value, meaning the ground shows through.
        EXPECT_FALSE(cell->pixel(0, 0)) << "the ground is clear, item " << item;
        const bool inked = std::find(ink.begin(), ink.end(), true) != ink.end();
        EXPECT_EQ(inked, item != 0) << "item " << item << " " << symbol_text(item);
        // emplace keeps the first item for a pattern. A later item with the same pattern fails the
        // test unless it is the one pair the comment above allows.
        const auto [first, fresh] = looks.emplace(ink, item);
        if (inked && !fresh)
            EXPECT_TRUE(item == 109 && first->second == 13) << "item " << item << " looks like item " << first->second;
    }
}

}
}
