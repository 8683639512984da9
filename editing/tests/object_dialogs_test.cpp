/*
 * Tests the object dialogs and their markup helpers: pictures, pull files, mail links,
 * forward-to-a-friend, bookmarks, click-to links, click-to-talk forms, attachments, click-to file
 * names, tables, cells and captions. Each test queues what the scripted host must see, as a dialog
 * script, messages, file choices or help requests. DoModal then consumes them in order, and
 * ui.pending() confirms nothing was left over. Object numbers are checked through counters, and
 * store writes through memory_store.calls. object_dialogs loads a small page; table_dialogs
 * reloads one with two tables.
 */
#include "editing/tests/document_fixture.h"
#include "editing/tests/object_dialog_fixture.h"

#include "core/markup/ascii.h"
#include "core/vocab/object_kinds.h"
#include "editing/dialogs/attachment_dialogs.h"
#include "editing/dialogs/click_to_dialogs.h"
#include "editing/dialogs/link_dialogs.h"
#include "editing/dialogs/picture_dialogs.h"
#include "editing/dialogs/table_dialogs.h"
#include "platform/registry/profile.h"
#include "platform/testing/test_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

// Every test starts on a page holding paragraph "p" and anchor "target"; load, doc, by_id and pair
// come from document_fixture.
struct object_dialogs : document_fixture, object_dialog_parts {
    object_dialogs() { load("<html><body><p id=\"p\">x</p><a id=\"target\" href=\"#\">t</a></body></html>"); }

    // Appends an empty element with id "made" at the end of the body and returns it; the insertion
    // must succeed.
    html::element_ptr new_element(std::string_view tag)
    {
        EXPECT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end,
                      "<" + std::string(tag) + " id=\"made\"></" + std::string(tag) + ">"),
            html::S_OK);
        return by_id("made");
    }
    // An attribute the element lacks reads back as an empty text, which the hosted-outside src
    // check relies on.
    std::string attribute(const html::element_ptr& e, std::string_view name)
    {
        html::value v;
        e->get_attribute(name, v);
        return v.to_text();
    }
    std::string inner(const html::element_ptr& e)
    {
        std::string out;
        e->inner_html(out);
        return out;
    }

};

// Arguments run: number, image, text, border, include flag, file name, kind, outside flag, extra
// attributes. Text alone gives the text. With neither text nor image, the file name shows. An
// image without include gets src, border and an id made from the kind and number, e.g.
// "pullfile3". With number 0 and outside set, the image carries quorbis_src_href and no id. Body
// text escapes <, > and & but keeps quotes, while attribute values also turn quotes into &quot;.
TEST(LinkMarkup, ContentOfALinkAsATable)
{
    struct markup_case {
        std::int32_t number;
        std::string image;
        std::string text;
        bool include;
        bool outside;
        std::string extra;
        std::string expected;
    };
    for (const auto& c : std::vector<markup_case> {
             {3, "", "Get it", true, false, "", "Get it"},
             {3, "", "", true, false, "", "file.zip"},
             {3, "/w/p.gif", "", false, false, "", "<img src=\"/w/p.gif\" border=\"1\" quorbis_id=\"pullfile3\">"},
             {0, "http://h/p.gif", "T", true, true, " style=\"x\"",
                 "<img quorbis_src_href=\"http://h/p.gif\" border=\"1\" alt=\"T\" text_body_alt=\"T\" style=\"x\">T"},
             {2, "", "a \"b\" <c> & d", false, false, "", "a \"b\" &lt;c&gt; &amp; d"},
             {2, "p.gif", "say \"hi\" <b>", true, false, "",
                 "<img src=\"p.gif\" border=\"1\" quorbis_id=\"pullfile2\" alt=\"say &quot;hi&quot; &lt;b&gt;\" "
                 "text_body_alt=\"say &quot;hi&quot; &lt;b&gt;\">say \"hi\" &lt;b&gt;"},
         }) {
        EXPECT_EQ(make_link_markup(c.number, c.image, c.text, "1", c.include, "file.zip", core::pullfile, c.outside,
                      c.extra),
            c.expected);
    }
}

// A null element yields only the given style, or nothing for an empty one. From a real image,
// height is kept, the zero width is dropped, and the old border colour is replaced while other
// style properties stay, in the form the element reports them, hence "MARGIN".
TEST_F(document_fixture, link_image_attributes_keep_size_and_style_but_the_border_colour)
{
    load("<html><body><img id=\"i\" height=\"20\" width=\"0\" style=\"border-color: red; margin: 2px\"></body></html>");
    EXPECT_EQ(make_link_image_attributes(nullptr, ""), "");
    EXPECT_EQ(make_link_image_attributes(nullptr, "border-color: #FF0000"), " style=\"border-color: #FF0000\"");
    const auto attributes = make_link_image_attributes(by_id("i"), "border-color: #00FF00");
    EXPECT_EQ(attributes, " height=\"20\" style=\"MARGIN: 2px; border-color: #00FF00\"");
    // Written into a page and read back, the text comes back as typed.
    ASSERT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end,
                  "<a id=\"l\">" + make_link_markup(1, "a.gif", "x \"<y>\" & z", "0", true, "", 2, false, "") + "</a>"),
        html::S_OK);
    // Parsing the generated markup back must undo its escaping exactly, both in the alt attribute
    // and in the link's text.
    auto image = by_id("l")->all()->tags("IMG")->item(0);
    html::value alt;
    image->get_attribute("alt", alt);
    EXPECT_EQ(alt.to_text(), "x \"<y>\" & z");
    std::string text;
    by_id("l")->inner_text(text);
    EXPECT_EQ(text, "x \"<y>\" & z");
}

// Sizes below 1024 bytes show in bytes; larger ones show in Kb with three decimals unless whole,
// e.g. 1536 gives 1.500 and 2048 gives 2. The placeholder names the file as given, not the file on
// disk.
TEST(LinkMarkup, PullSizeTextsShowTheFileSize)
{
    platform::testing::temporary_folder folder;
    for (const auto& [bytes, expected] : std::vector<std::pair<std::size_t, std::string>> {
             {1536, "(1.500 Kb)"}, {2048, "(2 Kb)"}, {10, "(10 b)"}}) {
        const auto path = folder.file("f" + std::to_string(bytes));
        // The temporary stream closes at the end of this statement, so the file holds all its
        // bytes before its size is read.
        std::ofstream(path) << std::string(bytes, 'x');
        std::string size;
        std::string placeholder;
        make_pull_size_texts(true, "f.zip", path, size, placeholder);
        EXPECT_EQ(size, expected);
        EXPECT_EQ(placeholder, "([pullsize name=f.zip])");
        // With the first flag false, both outputs are set empty whatever the file.
        make_pull_size_texts(false, "f.zip", path, size, placeholder);
        EXPECT_EQ(size + placeholder, "");
    }
    std::string size;
    std::string placeholder;
    // A missing file leaves the size empty but still produces the placeholder.
    make_pull_size_texts(true, "gone.zip", folder.file("gone.zip"), size, placeholder);
    EXPECT_EQ(size, "");
    EXPECT_EQ(placeholder, "([pullsize name=gone.zip])");
}

// A new picture opens with Baseline, border 0 and spacing 0. Include-alt is checked but disabled
// with no text, and OK stays disabled until a source is typed. A local ".BMP" is refused whatever
// its case and the dialog stays open. Once the picture is marked hosted outside, browsing is
// disabled and the same name is accepted, trimmed of its trailing blanks.
TEST_F(object_dialogs, a_new_picture_starts_from_its_defaults_and_refuses_bitmaps)
{
    CPictureDlg dialog(context);
    ui.expect_dialog(CPictureDlg::IDD, [&](DialogDriver& d) {
        auto& shown = d.current();
        EXPECT_EQ(shown.item(CPictureDlg::IDC_ALIGN).items.at(static_cast<std::size_t>(shown.get_cur_sel(CPictureDlg::IDC_ALIGN))),
            "Baseline");
        EXPECT_EQ(shown.GetDlgItemText(IDC_BORDER), "0");
        EXPECT_EQ(shown.GetDlgItemText(CPictureDlg::IDC_HSPACE), "0");
        EXPECT_TRUE(shown.IsDlgButtonChecked(IDC_INCLUDE_ALT));
        EXPECT_FALSE(shown.item(IDC_INCLUDE_ALT).enabled);
        EXPECT_FALSE(shown.item(IDOK).enabled);
        d.type(CPictureDlg::IDC_SOURCE, "/pics/Photo.BMP  ");
        d.click(IDOK);
        EXPECT_FALSE(shown.ended());
        d.click(IDC_IMAGE_OUTSIDE);
        EXPECT_FALSE(shown.item(IDC_IMAGE_BROWSE).enabled);
        d.ok();
    });
    // Queued before DoModal, consumed when the script's first OK hits the bitmap check.
    ui.expect_message("Bitmap (*.bmp) files are not valid and supported Quorbis pull files.", MB_OK | MB_ICONSTOP, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.picture_source, "/pics/Photo.BMP");
    EXPECT_EQ(dialog.hosted_outside, 1);
    // The include box stayed disabled (no alternate text): the flag is cleared.
    EXPECT_EQ(dialog.include_alternate_text, 0);
    EXPECT_EQ(dialog.alignment_text, "Baseline");
    // Closing the dialog with OK took no picture number.
    EXPECT_EQ(counters.value(core::picture), 0);
}

// write_picture_element returns 1 on success. Hosted outside, the address goes into
// quorbis_src_href and src stays empty; the raw alternate text goes into text_body_alt. Reopening
// from the element recovers every field, with "Left" read back as alignment index 1.
TEST_F(object_dialogs, a_picture_is_written_once_under_one_number_and_reopens_as_written)
{
    CPictureDlg dialog(context);
    dialog.picture_source = "http://host/pics/a.gif";
    dialog.hosted_outside = 1;
    dialog.alternate_text = "A \"quoted\" <b>";
    dialog.alignment_text = "Left";
    dialog.vertical_spacing = "4";
    auto image = new_element("img");
    shell::picture_record record;
    ASSERT_EQ(dialog.write_picture_element(image, record), 1);
    EXPECT_EQ(attribute(image, "src"), "");
    EXPECT_EQ(attribute(image, "quorbis_src_href"), "http://host/pics/a.gif");
    EXPECT_EQ(attribute(image, "quorbis_id"), "picture1");
    EXPECT_EQ(attribute(image, "text_body_alt"), "A \"quoted\" <b>");
    CPictureDlg reopened(context, image);
    EXPECT_EQ(reopened.picture_source, "http://host/pics/a.gif");
    EXPECT_EQ(reopened.hosted_outside, 1);
    EXPECT_EQ(reopened.alternate_text, dialog.alternate_text);
    EXPECT_EQ(reopened.alignment_index, 1);
    EXPECT_EQ(reopened.vertical_spacing, "4");
    EXPECT_EQ(reopened.object_id, 1);

    // The same dialog writes again with the number it already holds: the counter stays at 1, and
    // the store is called twice with id 1. The local file's src becomes its working-folder name.
    dialog.hosted_outside = 0;
    dialog.picture_source = "/pics/a.gif";
    ASSERT_EQ(dialog.write_picture_element(image, record), 1);
    EXPECT_EQ(attribute(image, "src"), record.source);
    EXPECT_EQ(record.source, store.GetTempFolder() + "/[pull name=a.gif]");
    EXPECT_EQ(attribute(image, "quorbis_src_href"), "");
    EXPECT_EQ(counters.value(core::picture), 1);
    EXPECT_EQ(store.calls, (std::vector<std::string> {"picture 1", "picture 1"}));
}

TEST_F(object_dialogs, a_picture_that_cannot_be_placed_is_reported_with_why_and_takes_no_number)
{
    // The folder's name contains "unplaceable", so memory_store refuses every source under it. The
    // real file, the missing file and the folder itself each give their own reason.
    const auto folder = services.root.path() + "/unplaceable";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a.gif") << "GIF89a";
    const struct {
        std::string source;
        std::string why;
    } cases[] = {
        {folder + "/a.gif", "it cannot be copied into the message's working folder."},
        {folder + "/gone.gif", "there is no such file."},
        {folder, "it is a folder, not a file."},
    };
    for (const auto& [source, why] : cases) {
        SCOPED_TRACE(source);
        CPictureDlg dialog(context);
        dialog.picture_source = source;
        ui.expect_message("The file " + source + " could not be added to the message: " + why, MB_OK | MB_ICONSTOP, IDOK);
        shell::picture_record record;
        // A failed write returns 0, takes no number and shows exactly the queued message, so
        // nothing is left pending.
        EXPECT_EQ(dialog.write_picture_element(new_element("img"), record), 0);
        EXPECT_EQ(counters.value(core::picture), 0);
        EXPECT_EQ(ui.pending(), 0u);
    }
}

// For kinds 1 and 2 the image and colour controls are disabled, and the include-alt and show-size
// boxes are hidden. The pull reference is the bracketed name, preceded by the alternate text and a
// blank when there is one. Unlike the picture dialog, each OK here took a pull file number, giving
// 2 after both kinds.
TEST_F(object_dialogs, a_pull_file_dialog_outside_the_html_message_has_no_image_controls)
{
    for (int kind : {1, 2}) {
        CPullFileDlg dialog(context, kind);
        ui.expect_dialog(CPullFileDlg::IDD, [&](DialogDriver& d) {
            auto& shown = d.current();
            for (int id : {IDC_IMAGE_FILE, IDC_BORDER, IDC_LINK_COLOR, IDC_CUSTOM_COLOR, IDC_IMAGE_BROWSE})
                EXPECT_FALSE(shown.item(id).enabled) << id;
            EXPECT_FALSE(shown.item(IDC_INCLUDE_ALT).visible);
            EXPECT_FALSE(shown.item(CPullFileDlg::IDC_SHOW_SIZE).visible);
            d.type(CPullFileDlg::IDC_SOURCE, "/files/report.pdf");
            d.ok();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.MakePullReference(), "[pull name=report.pdf]");
        dialog.alternate_text = "The report";
        EXPECT_EQ(dialog.MakePullReference(), "The report [pull name=report.pdf]");
    }
    EXPECT_EQ(counters.value(core::pullfile), 2);
}

// The anchor gets href from the record's file source, id pullfile1, the alternate text and a
// colour style. The nested image gets src from the record's picture and a border-color from the
// same colour text. Reopening from the image and the anchor recovers the number, show_size, the
// text and colour index 10.
TEST_F(object_dialogs, a_pull_link_is_filled_and_reopens_with_its_flags)
{
    CPullFileDlg dialog(context, 0);
    dialog.pull_source = "/files/report.pdf";
    dialog.link_image = "/pics/get.gif";
    dialog.alternate_text = "Report";
    dialog.show_size = 1;
    dialog.color_index = 10;
    dialog.color_text = "#FF0000";
    auto anchor = new_element("a");
    shell::pullfile_record record;
    ASSERT_EQ(dialog.write_pull_file_element(anchor, nullptr, record), 1);
    EXPECT_EQ(attribute(anchor, "href"), record.file.source);
    EXPECT_EQ(attribute(anchor, "quorbis_id"), "pullfile1");
    EXPECT_EQ(attribute(anchor, "text_body_alt"), "Report");
    EXPECT_EQ(anchor->style()->get("color"), "#FF0000");
    const auto image = anchor->all()->tags("IMG")->item(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(attribute(image, "src"), record.picture.source);
    EXPECT_EQ(attribute(image, "style"), "border-color: #FF0000");
    CPullFileDlg reopened(context, 0, image, anchor);
    EXPECT_EQ(reopened.object_id, 1);
    EXPECT_EQ(reopened.show_size, 1);
    EXPECT_EQ(reopened.alternate_text, "Report");
    EXPECT_EQ(reopened.color_index, 10);
}

TEST_F(object_dialogs, mail_to_links_keep_one_prefix_their_subject_and_other_parameters)
{
    // Typed with or without a prefix in either case, the href carries one prefix, and no second
    // "mailto:" appears past its start. The alternate text defaults to what was typed.
    for (const char* typed : {"MAILTO:a@b.example", "a@b.example"}) {
        CEmailLink dialog(context, 0);
        ui.expect_dialog(CEmailLink::IDD, [&](DialogDriver& d) {
            EXPECT_FALSE(d.current().item(IDOK).enabled);
            d.type(CEmailLink::IDC_ADDRESS, typed);
            // The subject holds characters that are reserved in a URL query. Reopening must show
            // it unchanged, so it is encoded on write and decoded on read.
            d.type(CEmailLink::IDC_SUBJECT, "Q&A = 1+1 #2 100% é");
            d.ok();
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.alternate_text, typed);
        auto anchor = new_element("a");
        shell::picture_record record;
        ASSERT_NE(dialog.write_email_link_element(anchor, nullptr, record), 0);
        const auto href = attribute(anchor, "href");
        EXPECT_TRUE(href.starts_with("mailto:a@b.example?subject=") || href.starts_with("MAILTO:a@b.example?subject="))
            << href;
        EXPECT_EQ(href.find("mailto:", 1), std::string::npos) << href;
        CEmailLink reopened(context, 0, nullptr, anchor);
        ui.expect_dialog(CEmailLink::IDD, [&](DialogDriver& d) {
            EXPECT_EQ(d.current().GetDlgItemText(CEmailLink::IDC_SUBJECT), "Q&A = 1+1 #2 100% é");
            d.cancel();
        });
        reopened.DoModal();
        // Resetting the body removes the "made" element so the next round's new_element id stays
        // unique.
        ASSERT_EQ(doc->body()->put_inner_html("<p id=\"p\">x</p>"), html::S_OK);
    }
    // An existing link's other parameters survive an edit of its subject.
    ASSERT_EQ(doc->body()->put_inner_html("<a id=\"m\" href=\"mailto:a@b?subject=old&cc=c@d&body=hi\">m</a>"), html::S_OK);
    // Editing an existing link replaces only the subject, and keeps cc and body in their places.
    // GetHref puts the link text and a blank before the href.
    CEmailLink existing(context, 2, nullptr, by_id("m"));
    ui.expect_dialog(CEmailLink::IDD, [&](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(CEmailLink::IDC_ADDRESS), "a@b");
        d.type(CEmailLink::IDC_SUBJECT, "new");
        d.ok();
    });
    ASSERT_EQ(existing.DoModal(), IDOK);
    EXPECT_EQ(existing.GetHref(), "m mailto:a@b?subject=new&cc=c@d&body=hi");
}

TEST_F(object_dialogs, forward_to_a_friend_defaults_follow_the_message_kind)
{
    // For kind 0 the defaults are the standard text and the STF.GIF image under the share folder
    // given to the context. For kind 2 there is no image, and both image controls are disabled.
    CSendFriendPropsDlg html_message(context, 0);
    EXPECT_EQ(html_message.alternate_text, "Forward to a Friend");
    EXPECT_EQ(html_message.link_image, "/share/talverin/STF.GIF");
    CSendFriendPropsDlg text_message(context, 2);
    EXPECT_EQ(text_message.link_image, "");
    ui.expect_dialog(CSendFriendPropsDlg::IDD, [&](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(IDC_IMAGE_FILE).enabled);
        EXPECT_FALSE(d.current().item(IDC_IMAGE_BROWSE).enabled);
        d.ok();
    });
    ASSERT_EQ(text_message.DoModal(), IDOK);
    // The marked text is the alternate text, a blank and the marker; with no text, only the
    // marker.
    EXPECT_EQ(text_message.GetMarkedText(), "Forward to a Friend (qb_sendafriend)");
    text_message.alternate_text.clear();
    EXPECT_EQ(text_message.GetMarkedText(), "(qb_sendafriend)");
}

TEST_F(object_dialogs, bookmark_names_are_letters_and_digits_and_new_ones_are_unique)
{
    ASSERT_EQ(doc->body()->put_inner_html("<a name=\"Top\">t</a><p>x</p><a name=\"end\">e</a>"), html::S_OK);
    // The list shows existing names in document order. A name with a blank or a non-ASCII letter
    // is refused with a stop message. "TOP" clashes with "Top" regardless of case, is refused with
    // an exclamation and keeps the dialog open. "Middle2" is accepted.
    CBookmarkDlg dialog(context.dialogs, ui, pair());
    ui.expect_dialog(CBookmarkDlg::IDD, [&](DialogDriver& d) {
        EXPECT_EQ(d.current().item(CBookmarkDlg::IDC_LIST).items, (std::vector<std::string> {"Top", "end"}));
        for (const char* bad : {"my mark", "caf\xC3\xA9"}) {
            d.type(CBookmarkDlg::IDC_NAME, bad);
            d.click(IDOK);
        }
        d.type(CBookmarkDlg::IDC_NAME, "TOP");
        d.click(IDOK);
        EXPECT_FALSE(d.current().ended());
        d.type(CBookmarkDlg::IDC_NAME, "Middle2");
        d.ok();
    });
    ui.expect_message("Incorrect bookmark name", MB_OK | MB_ICONSTOP, IDOK);
    ui.expect_message("Incorrect bookmark name", MB_OK | MB_ICONSTOP, IDOK);
    ui.expect_message("There is already another bookmark with that name.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(dialog.GetAnchorHtml().find("name=\"Middle2\""), std::string::npos);
    // A newly named bookmark leaves chosen null, since no existing anchor was picked.
    EXPECT_EQ(dialog.chosen, nullptr);

    CBookmarkDlg going(context.dialogs, ui, pair());
    ui.expect_dialog(CBookmarkDlg::IDD, [&](DialogDriver& d) {
        auto& shown = d.current();
        EXPECT_FALSE(shown.item(CBookmarkDlg::IDC_GOTO).enabled);
        // A double click copies the name into the edit box, focuses it and clears the list
        // selection. Go-to stays disabled and clear is enabled. Clicking clear ends the dialog
        // with the clear id and sets chosen to the "end" anchor.
        d.double_click(CBookmarkDlg::IDC_LIST, "end");
        EXPECT_EQ(shown.GetDlgItemText(CBookmarkDlg::IDC_NAME), "end");
        EXPECT_EQ(shown.focus(), CBookmarkDlg::IDC_NAME);
        EXPECT_EQ(shown.get_cur_sel(CBookmarkDlg::IDC_LIST), -1);
        EXPECT_FALSE(shown.item(CBookmarkDlg::IDC_GOTO).enabled);
        EXPECT_TRUE(shown.item(CBookmarkDlg::IDC_CLEAR).enabled);
        d.click(CBookmarkDlg::IDC_CLEAR);
    });
    EXPECT_EQ(going.DoModal(), CBookmarkDlg::IDC_CLEAR);
    ASSERT_TRUE(going.chosen);
    html::value name;
    going.chosen->get(html::facet::anchor, "name", name);
    EXPECT_EQ(name.to_text(), "end");
}

TEST_F(object_dialogs, the_click_to_dialog_enables_ok_for_addresses_and_bookmarks)
{
    ASSERT_EQ(doc->body()->put_inner_html("<a name=\"top\">t</a><p id=\"p\">x</p>"), html::S_OK);
    CClickToPropDlg dialog(context, 0, "Hyperlink Properties", 4, pair());
    ui.expect_dialog(CClickToPropDlg::IDD, [&](DialogDriver& d) {
        auto& shown = d.current();
        EXPECT_EQ(shown.GetWindowText(), "Hyperlink Properties");
        EXPECT_EQ(shown.GetDlgItemText(CClickToPropDlg::IDC_DESTINATION), "http://");
        for (const auto& [typed, enabled] : std::vector<std::pair<std::string, bool>> {
                 {"#x", true}, {"http://host/x", true}, {"www.host.com", false}, {"  http://host/", true}, {"", false}}) {
            d.type(CClickToPropDlg::IDC_DESTINATION, typed);
            EXPECT_EQ(shown.item(IDOK).enabled, enabled) << typed;
        }
        d.type(CClickToPropDlg::IDC_DESTINATION, "http://host/x");
        // Changing the type swaps only the scheme and keeps the rest. Picking a bookmark writes
        // "#name", and "(none)" empties the destination.
        d.select(CClickToPropDlg::IDC_TYPE, "ftp:");
        EXPECT_EQ(shown.GetDlgItemText(CClickToPropDlg::IDC_DESTINATION), "ftp://host/x");
        d.select(CClickToPropDlg::IDC_BOOKMARK, "top");
        EXPECT_EQ(shown.GetDlgItemText(CClickToPropDlg::IDC_DESTINATION), "#top");
        d.select(CClickToPropDlg::IDC_BOOKMARK, "(none)");
        EXPECT_EQ(shown.GetDlgItemText(CClickToPropDlg::IDC_DESTINATION), "");
        d.type(CClickToPropDlg::IDC_DESTINATION, "#top");
        // A bitmap link image is refused and the dialog stays open; clearing the image lets OK
        // through.
        d.type(IDC_IMAGE_FILE, "/pics/LINK.BMP");
        d.click(IDOK);
        d.type(IDC_IMAGE_FILE, "");
        d.ok();
    });
    ui.expect_message("Bitmap (*.bmp) files are not valid and supported Quorbis pull files.", MB_OK | MB_ICONSTOP, IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.MakeTargetReference(), "#top");
    EXPECT_EQ(ui.help_requests.size(), 0u);

    // A link to a page's own bookmark opens as the bookmark; an HTML-lite link has no
    // image or colour controls.
    ASSERT_EQ(doc->body()->put_inner_html("<a id=\"l\" quorbis_id=\"hyperlink4\" href=\"file:///p.htm#top\">go</a>"), html::S_OK);
    // A file href ending in "#top" reopens as just the bookmark. The link text becomes the
    // alternate text. Kind 1 disables the colour control and hides include-alt, and F1 sends
    // exactly one help request.
    CClickToPropDlg reopened(context, by_id("l"), nullptr, 1, pair());
    ui.expect_dialog(CClickToPropDlg::IDD, [&](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(CClickToPropDlg::IDC_DESTINATION), "#top");
        EXPECT_EQ(d.current().GetDlgItemText(IDC_ALT_TEXT), "go");
        EXPECT_FALSE(d.current().item(IDC_LINK_COLOR).enabled);
        EXPECT_FALSE(d.current().item(IDC_INCLUDE_ALT).visible);
        d.f1();
        d.cancel();
    });
    reopened.DoModal();
    EXPECT_EQ(ui.help_requests, std::vector<int> {195});
}

TEST_F(object_dialogs, a_click_to_link_records_its_page)
{
    // Writing records the destination as the record's target. The anchor's href gets the clickto
    // file's working-folder source, the id is clickto1 and the text is the anchor content.
    CClickToPropDlg dialog(context, 0, "", 3, pair());
    dialog.destination = "http://host/offer";
    dialog.alternate_text = "Offer";
    auto anchor = new_element("a");
    shell::clickto_record record;
    ASSERT_EQ(dialog.write_click_to_element(anchor, nullptr, record), 1);
    EXPECT_EQ(record.target, "http://host/offer");
    EXPECT_EQ(attribute(anchor, "href"), record.file.source);
    EXPECT_EQ(attribute(anchor, "quorbis_id"), "clickto1");
    EXPECT_EQ(inner(anchor), "Offer");
    // The reopened dialog is built with kind 0, yet reads kind 3 and the destination back from the
    // anchor and its record.
    CClickToPropDlg reopened(context, anchor, nullptr, 0, pair());
    EXPECT_EQ(reopened.destination, "http://host/offer");
    EXPECT_EQ(reopened.object_kind, 3);
    EXPECT_EQ(dialog.MakeTargetReference(), "Offer [pull name=clickto1.html]");
}

TEST_F(object_dialogs, click_to_talk_dialogs_require_centre_and_service_and_refuse_what_the_marker_cannot_carry)
{
    // Each OK stops at the first field that is missing or that the marker cannot carry, so the
    // three messages come in the order the script repairs the fields. The final offer keeps its
    // blanks, parentheses and ampersand.
    CC2TFormPropDlg form(context.dialogs, ui);
    ui.expect_dialog(CC2TFormPropDlg::IDD, [&](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1209), "c2t_system");
        d.click(IDOK);
        d.type(1206, "C1");
        d.click(IDOK);
        d.type(1207, "S 1");
        d.click(IDOK);
        d.type(1207, "S1");
        d.type(1209, "");
        d.type(1208, "Call (now) & save");
        d.ok();
    });
    ui.expect_message("Field 'Center' is required.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    ui.expect_message("Field 'Service' is required.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    ui.expect_message("Field 'Service' cannot be kept by the Click-To-Talk marker: blanks, ')', '}', double quotes and "
                      "'--' are not allowed (the offer may hold blanks and ')').",
        MB_OK | MB_ICONEXCLAMATION, IDOK);
    ASSERT_EQ(form.DoModal(), IDOK);
    const auto settings = form.settings();
    EXPECT_EQ(settings.name, "");
    EXPECT_EQ(settings.offer, "Call (now) & save");

    CC2TButtonPropDlg button(context.dialogs, ui);
    button.center = "C";
    button.service = "S";
    ui.expect_dialog(CC2TButtonPropDlg::IDD, [&](DialogDriver& d) {
        // Picking "CALL2" maps to call mode 1, and F1 again sends one help request.
        d.select(1160, "CALL2");
        d.f1();
        d.ok();
    });
    ASSERT_EQ(button.DoModal(), IDOK);
    EXPECT_EQ(button.call_mode, 1);
    EXPECT_EQ(ui.help_requests, std::vector<int> {1440});
}

TEST_F(object_dialogs, attachments_are_copied_once_by_name_and_removed_with_their_copy)
{
    // The store does not create its working folder, and the dialog copies attachments into it.
    std::filesystem::create_directories(store.GetTempFolder());
    const auto first = services.root.file("Report.pdf");
    std::ofstream(first) << "pdf";
    std::filesystem::create_directories(services.root.file("other"));
    const auto same_name = services.root.file("other/REPORT.PDF");
    std::ofstream(same_name) << "other";
    std::vector<shell::push_file_record> attachments;
    CAllPushfilesDlg dialog(context.dialogs, ui, profile, attachments, store.GetTempFolder());
    ui.expect_dialog(CAllPushfilesDlg::IDD, [&](DialogDriver& d) {
        auto& shown = d.current();
        EXPECT_FALSE(shown.item(CAllPushfilesDlg::IDC_REMOVE).enabled);
        EXPECT_EQ(shown.item(CAllPushfilesDlg::IDC_LIST).declared.columns.at(0).title, "Attachment");
        // Three adds consume the three queued file choices. The first is copied. The second has
        // the same name in another case and another folder, so it is skipped silently and the list
        // keeps one row. The third is missing and draws the stop message.
        d.click(CAllPushfilesDlg::IDC_ADD);
        d.click(CAllPushfilesDlg::IDC_ADD);
        d.click(CAllPushfilesDlg::IDC_ADD);
        EXPECT_EQ(shown.item(CAllPushfilesDlg::IDC_LIST).rows.size(), 1u);
        EXPECT_EQ(shown.item(CAllPushfilesDlg::IDC_LIST).row_text(0, 0), "Report.pdf");
        EXPECT_TRUE(shown.item(CAllPushfilesDlg::IDC_REMOVE).enabled);
        d.select_items(CAllPushfilesDlg::IDC_LIST, {0});
        // Removing the selected row also deletes its copy from the working folder, and disables
        // remove again.
        d.click(CAllPushfilesDlg::IDC_REMOVE);
        EXPECT_FALSE(shown.item(CAllPushfilesDlg::IDC_REMOVE).enabled);
        d.ok();
    });
    ui.expect_open_file(first);
    ui.expect_open_file(same_name);
    ui.expect_open_file(services.root.file("missing.txt"));
    ui.expect_message("The file " + services.root.file("missing.txt")
            + " could not be added to the message: there is no such file.",
        MB_OK | MB_ICONSTOP, IDOK);
    dialog.DoModal();
    // Adding and removing still count as a change, even though the list ends empty.
    EXPECT_EQ(dialog.modified, 1);
    EXPECT_TRUE(attachments.empty());
    EXPECT_FALSE(std::filesystem::exists(store.GetTempFolder() + "/Report.pdf"));
    // The folder of a chosen file is saved to the profile, and the second file request already
    // started from the first pick's folder.
    EXPECT_EQ(profile.get_string("SaveSettings", "PushLastPath", ""), services.root.path());
    ASSERT_EQ(ui.file_requests.size(), 3u);
    EXPECT_EQ(ui.file_requests[1].initial_folder, services.root.path());

    // Nothing added: the flag stays clear.
    CAllPushfilesDlg untouched(context.dialogs, ui, profile, attachments, store.GetTempFolder());
    ui.expect_dialog(CAllPushfilesDlg::IDD, [](DialogDriver& d) { d.ok(); });
    untouched.DoModal();
    EXPECT_EQ(untouched.modified, 0);
}

TEST_F(object_dialogs, click_to_file_names_as_a_table)
{
    // The records hold offer.html and mine.html, and the dialog renames record 2. Its own current
    // name is therefore accepted, while offer.html counts as taken.
    shell::clickto_map records;
    records[1].file.title = "offer.html";
    records[2].file.title = "mine.html";
    struct name_case {
        std::string typed;
        std::string message; // empty: accepted
        std::string result;
    };
    // Blanks are trimmed. ".html" is added unless the name already ends in lowercase ".htm" or
    // ".html", so "PAGE.HTML" gains a second extension. The first invalid character is named in
    // the message, and a blank entry asks for a name.
    for (const auto& c : std::vector<name_case> {
             {"offer2", "", "offer2.html"},
             {" page.htm ", "", "page.htm"},
             {"PAGE.HTML", "", "PAGE.HTML.html"},
             {"mine.html", "", "mine.html"},
             {"my page", "Not valid filename.\nSymbol ' ' is not allowed.", ""},
             {"caf\xC3\xA9", "Not valid filename.\nSymbol '\xC3\xA9' is not allowed.", ""},
             {"offer", "Existing filename.\nEnter another name.", ""},
             {"  ", "Not valid filename.\nEnter a file name.", ""},
         }) {
        CClicktoFilenameDlg dialog(context.dialogs, ui);
        dialog.records = &records;
        dialog.named = &records[2];
        ui.expect_dialog(CClicktoFilenameDlg::IDD, [&](DialogDriver& d) {
            d.type(CClicktoFilenameDlg::IDC_FILE_NAME, c.typed);
            d.click(IDOK);
            // A refused name leaves the dialog open, so the script cancels to let DoModal return
            // IDCANCEL.
            if (!d.current().ended())
                d.cancel();
        });
        if (!c.message.empty())
            ui.expect_message(c.message, MB_OK | MB_ICONSTOP, IDOK);
        const int result = dialog.DoModal();
        EXPECT_EQ(result, c.message.empty() ? IDOK : IDCANCEL) << c.typed;
        if (c.message.empty())
            EXPECT_EQ(dialog.file_name, c.result);
        EXPECT_EQ(ui.pending(), 0u) << c.typed;
    }
}

// Table "t" has alignment, border colour and a 40% width, and one row holding header "h" and cell
// "d". Table "bg" has a background numbered picture9 and a caption.
struct table_dialogs : object_dialogs {
    table_dialogs()
    {
        load("<html><body><p id=\"p\">x</p><table id=\"t\" align=\"center\" bordercolor=\"#FF0000\" width=\"40%\">"
             "<tr><th id=\"h\" align=\"left\" valign=\"top\" width=\"50%\">a</th><td id=\"d\">b</td></tr></table>"
             "<table id=\"bg\" background=\"old.gif\" quorbis_id=\"picture9\"><caption id=\"c\">cap</caption>"
             "<tr><td>x</td></tr></table></body></html>");
    }
    // A new table's markup after the script ran on its dialog.
    std::string new_table(std::function<void(DialogDriver&)> script)
    {
        // The script is queued before the dialog exists. A cancelled dialog yields empty markup.
        ui.expect_dialog(CTablePropertiesDlg::IDD, std::move(script));
        CTablePropertiesDlg dialog(context);
        return dialog.DoModal() == IDOK ? dialog.BuildTableMarkup() : std::string();
    }
};

TEST_F(table_dialogs, ANewTableIsBuiltWithItsAttributesCaptionAndCells)
{
    // The defaults give a 2 by 2 table with the "New Table" caption. The empty alignment still
    // leaves its separating blank after TABLE.
    EXPECT_EQ(new_table([](DialogDriver& d) { d.ok(); }),
        "<TABLE  width=\"100%\" border=\"2\" cellpadding=\"2\" cellspacing=\"2\" borderColor=\"#000000\" "
        "bordercolorlight=\"#000000\" bordercolordark=\"#000000\" bgcolor=\"#FFFFFF\"><CAPTION>New Table</CAPTION>"
        "<TBODY><TR><TD></TD><TD></TD></TR><TR><TD></TD><TD></TD></TR></TBODY></TABLE>");
    // Attributes set to Automatic or left empty are omitted from the tag, while the chosen colours
    // and alignment are written. The caption text is escaped.
    const auto markup = new_table([](DialogDriver& d) {
        d.select(CTablePropertiesDlg::IDC_ALIGN, "Center");
        d.select(1097, "Red");
        d.select(1098, "Navy");
        d.select(1077, "Automatic");
        d.select(1078, "Automatic");
        d.type(CTablePropertiesDlg::IDC_CAPTION, "<b> & co");
        d.type(1065, "");
        d.ok();
    });
    EXPECT_EQ(markup.substr(0, markup.find("<TBODY>")),
        "<TABLE  align=\"center\" width=\"100%\" cellpadding=\"2\" cellspacing=\"2\" bordercolorlight=\"#FF0000\" "
        "bordercolordark=\"#000080\"><CAPTION>&lt;b&gt; &amp; co</CAPTION>");
}

TEST_F(table_dialogs, WidthsKeepOnePercentSign)
{
    struct case_ {
        std::string typed;
        bool percent;
        std::string written;
    };
    // A typed percent sign is never doubled, and it is kept even when the pixel option is chosen.
    // The trailing blank in the search keeps "50" from matching "50%".
    for (const auto& c : {case_ {"50", true, "width=\"50%\""}, case_ {"50%", true, "width=\"50%\""},
             case_ {"50%", false, "width=\"50%\""}, case_ {"50", false, "width=\"50\""}}) {
        const auto markup = new_table([&](DialogDriver& d) {
            d.type(1063, c.typed);
            d.click(c.percent ? 1071 : 1070);
            d.ok();
        });
        EXPECT_NE(markup.find(c.written + " "), std::string::npos) << c.typed << ": " << markup;
    }
    // This option leaves no width attribute at all.
    EXPECT_EQ(new_table([](DialogDriver& d) {
        d.click(1079);
        d.ok();
    }).find("width"), std::string::npos);
}

TEST_F(table_dialogs, RowsAndColumnsArePositiveAndTheCellsBounded)
{
    // Zero rows are refused and focus returns to the rows field. 300 by 300 is 90000 cells, above
    // the limit, and is refused the same way. 256 by 256 is exactly 65,536 and passes.
    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        d.type(CTablePropertiesDlg::IDC_ROWS, "0");
        d.ok();
        EXPECT_EQ(d.current().focus(), CTablePropertiesDlg::IDC_ROWS);
        d.type(CTablePropertiesDlg::IDC_ROWS, "300");
        d.type(CTablePropertiesDlg::IDC_COLUMNS, "300");
        d.ok();
        EXPECT_EQ(d.current().focus(), CTablePropertiesDlg::IDC_ROWS);
        d.type(CTablePropertiesDlg::IDC_ROWS, "256");
        d.type(CTablePropertiesDlg::IDC_COLUMNS, "256");
        d.ok();
    });
    ui.expect_message("Rows and columns must be set to the positive values", MB_OK | MB_ICONEXCLAMATION, IDOK);
    ui.expect_message("A table may hold at most 65,536 cells.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    CTablePropertiesDlg largest(context);
    ASSERT_EQ(largest.DoModal(), IDOK);
    const auto markup = largest.BuildTableMarkup();
    // The largest table goes into the page and out again with one undo.
    ASSERT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end, markup), html::S_OK);
    // The page already had two TD cells, one in the first table and one in the second.
    EXPECT_EQ(doc->all()->tags("TD")->length(), 65536 + 2);
    // One undo must remove the whole inserted table, bringing the cell count back to 2.
    ASSERT_EQ(doc->command_target().exec(html::edit_command_group, static_cast<int>(html::command::undo),
                  html::OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr),
        html::S_OK);
    EXPECT_EQ(doc->all()->tags("TD")->length(), 2);

    // Editing a table keeps its rows and columns, whatever they are.
    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        // An existing table shows its own counts, 1 row and 2 columns, and they cannot be edited.
        EXPECT_FALSE(d.current().item(CTablePropertiesDlg::IDC_ROWS).enabled);
        EXPECT_EQ(d.current().GetDlgItemText(CTablePropertiesDlg::IDC_ROWS), "1");
        EXPECT_EQ(d.current().GetDlgItemText(CTablePropertiesDlg::IDC_COLUMNS), "2");
        d.ok();
    });
    CTablePropertiesDlg existing(context, by_id("t"));
    EXPECT_EQ(existing.DoModal(), IDOK);
}

TEST_F(table_dialogs, AnEditedTableTakesDefaultAutomaticAndANewCaption)
{
    // Reopening reads alignment Center, width 40 with percent and the border colour Red. A missing
    // light colour shows as the first entry.
    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_EQ(dialog.item(CTablePropertiesDlg::IDC_ALIGN).items.at(dialog.get_cur_sel(CTablePropertiesDlg::IDC_ALIGN)), "Center");
        EXPECT_EQ(dialog.GetDlgItemText(1063), "40");
        EXPECT_TRUE(dialog.IsDlgButtonChecked(1071));
        EXPECT_EQ(dialog.item(1077).items.at(dialog.get_cur_sel(1077)), "Red");
        EXPECT_EQ(dialog.get_cur_sel(1097), 0) << "no light colour reads Automatic";
        d.select(CTablePropertiesDlg::IDC_ALIGN, "Default");
        d.select(1077, "Automatic");
        d.type(CTablePropertiesDlg::IDC_CAPTION, "Prices < 10 €");
        d.ok();
    });
    const auto table = by_id("t");
    CTablePropertiesDlg dialog(context, table);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.ApplyToTable(table);
    EXPECT_EQ(attribute(table, "align"), "");
    // Starting from true, each false proves that no attribute was left to remove.
    bool removed = true;
    table->remove_attribute("align", removed);
    EXPECT_FALSE(removed) << "Default removes the alignment";
    table->remove_attribute("bordercolor", removed);
    EXPECT_FALSE(removed) << "Automatic clears the colour";
    EXPECT_EQ(attribute(table, "width"), "40%");
    // A caption typed for a table without one is created as the table's first child, with its text
    // kept literally.
    ASSERT_NE(table->caption(), nullptr) << "a caption typed for a table without one appears";
    std::string text;
    table->caption()->inner_text(text);
    EXPECT_EQ(text, "Prices < 10 €");
    EXPECT_EQ(table->children()->item(0L)->tag_name(), "CAPTION");
}

TEST_F(table_dialogs, ABackgroundPictureTakesItsNumberOnce)
{
    // The background controls stay disabled until the picture box is checked.
    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(1006).enabled);
        EXPECT_FALSE(d.current().item(4).enabled);
        d.click(1101);
        EXPECT_TRUE(d.current().item(4).enabled);
        d.type(1006, "/pictures/tile.gif");
        d.ok();
    });
    const auto table = by_id("t");
    CTablePropertiesDlg dialog(context, table);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Applying twice keeps the number given on the first apply, so the counter ends at 1. The
    // background is the working-folder name of the tile.
    dialog.ApplyToTable(table);
    dialog.ApplyToTable(table);
    EXPECT_EQ(attribute(table, "quorbis_id"), "picture1");
    EXPECT_EQ(counters.value(core::picture), 1) << "applied twice, one number";
    EXPECT_EQ(attribute(table, "background"), store.GetTempFolder() + "/[pull name=tile.gif]");

    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1101));
        EXPECT_EQ(d.current().GetDlgItemText(1006), "old.gif");
        d.ok();
    });
    const auto kept = by_id("bg");
    CTablePropertiesDlg existing(context, kept);
    ASSERT_EQ(existing.DoModal(), IDOK);
    // The existing background reopens with its number 9 read from "picture9". Applying keeps that
    // number and takes no new one.
    EXPECT_EQ(existing.picture_id, 9);
    existing.ApplyToTable(kept);
    EXPECT_EQ(attribute(kept, "quorbis_id"), "picture9");
    EXPECT_EQ(counters.value(core::picture), 1);

    ui.expect_dialog(CTablePropertiesDlg::IDD, [](DialogDriver& d) {
        // Unchecking the picture box removes both the id and the background.
        d.click(1101);
        d.ok();
    });
    CTablePropertiesDlg cleared(context, kept);
    ASSERT_EQ(cleared.DoModal(), IDOK);
    cleared.ApplyToTable(kept);
    EXPECT_EQ(attribute(kept, "quorbis_id"), "");
    bool removed = true;
    kept->remove_attribute("background", removed);
    EXPECT_FALSE(removed);
}

TEST_F(table_dialogs, CellsAndCaptions)
{
    // Header "h" shows width 50 in percent, with the height disabled until its box is clicked.
    // Setting both alignments to Default removes them, and the width survives.
    ui.expect_dialog(CCellPropertiesDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_EQ(dialog.GetDlgItemText(1063), "50");
        EXPECT_TRUE(dialog.IsDlgButtonChecked(1071));
        EXPECT_TRUE(dialog.item(1063).enabled);
        EXPECT_FALSE(dialog.item(1064).enabled);
        EXPECT_EQ(dialog.item(1103).items.at(dialog.get_cur_sel(1103)), "Top");
        d.select(1102, "Default");
        d.select(1103, "Default");
        d.type(1105, "2");
        d.click(1081);
        d.type(1064, "30");
        d.ok();
    });
    const auto cell = by_id("h");
    CCellPropertiesDlg dialog(context, cell);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.ApplyToCell(cell);
    bool removed = true;
    cell->remove_attribute("align", removed);
    EXPECT_FALSE(removed);
    cell->remove_attribute("valign", removed);
    EXPECT_FALSE(removed);
    EXPECT_EQ(attribute(cell, "colspan"), "2");
    EXPECT_EQ(attribute(cell, "width"), "50%");
    EXPECT_EQ(attribute(cell, "height"), "30");

    // Each case gives the stored value, the button expected to be shown, the button clicked and
    // the result. The stored value is matched to "bottom" regardless of case, so "BOTTOM" shows
    // the other button. The dialog writes the clicked choice back into at_bottom.
    for (auto [written, shown, chosen, result] : {std::tuple {"", 1091, 1092, "bottom"}, {"top", 1091, 1091, "top"},
             {"BOTTOM", 1092, 1091, "top"}}) {
        int at_bottom = core::equal_ignoring_case(written, "bottom") ? 1 : 0;
        ui.expect_dialog(CCaptionPropertiesDlg::IDD, [&, shown = shown, chosen = chosen](DialogDriver& d) {
            EXPECT_TRUE(d.current().IsDlgButtonChecked(shown));
            d.click(chosen);
            d.ok();
        });
        CCaptionPropertiesDlg caption(program_templates(), ui, at_bottom);
        ASSERT_EQ(caption.DoModal(), IDOK);
        EXPECT_EQ(at_bottom ? "bottom" : "top", std::string(result));
    }
}

}
}
