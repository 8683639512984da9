/*
 * Drives the form-field property dialogs and the markup helpers behind them through a scripted UI
 * host. The tests check both the HTML each helper composes and what the dialogs read from and
 * write back to a loaded page. Each dialog test queues a script with ui.expect_dialog, and any
 * message boxes with ui.expect_message, before calling DoModal on the dialog that script drives.
 * The form_fields fixture loads one form and shares a single name counter across every dialog
 * built from its context. The drop_downs fixture adds a helper that scripts the Add Choice dialog
 * for the select-list tests.
 */
#include "editing/tests/document_fixture.h"

#include "editing/dialogs/drop_down_dialogs.h"
#include "editing/dialogs/form_field_dialogs.h"
#include "editing/dialogs/form_field_markup.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

// The exact text that expect_message compares when a check-box name clashes with a name the page
// already holds.
const std::string duplicate_message = "Duplicate fields are not allowed in the form.\nPlease specify unique name.";

// The loaded page gives the dialogs names to collide with: two radios share size, colour is a
// second group, and news is a check box. The elements t, s, b and x are the ones the editing tests
// reopen by id.
struct form_fields : document_fixture {
    form_fields()
    {
        load("<html><body><form><input type=\"radio\" name=\"size\" value=\"s\"><input type=\"radio\" name=\"size\" "
             "value=\"m\"><input type=\"radio\" name=\"colour\" value=\"red\"><input type=\"checkbox\" name=\"news\">"
             "<input type=\"text\" id=\"t\" name=\"city\" quorbis_required><input type=\"submit\" id=\"s\" name=\"go\">"
             "<input type=\"button\" id=\"b\" name=\"plain\"><textarea id=\"x\" name=\"notes\"></textarea>"
             "</form></body></html>");
    }
    // The new element the markup makes, appended to the body.
    html::element_ptr insert(const std::string& markup)
    {
        // Counting every element before and after checks that the markup parses into exactly one
        // new element; escaped text that broke out of an attribute would add more.
        const long before = doc->all()->length();
        EXPECT_EQ(doc->body()->insert_adjacent_html(html::adjacency::before_end, markup), html::S_OK);
        EXPECT_EQ(doc->all()->length(), before + 1) << markup;
        // insert_adjacent_html with before_end appends at the body's end, so the new element is
        // the body's last child.
        return doc->body()->children()->item(doc->body()->children()->length() - 1);
    }
    std::string attribute(const html::element_ptr& e, std::string_view name)
    {
        // The call's status is not checked, so the tests compare only the returned text.
        html::value v;
        e->get_attribute(name, v);
        return v.to_text();
    }

    // The order of these members matters: ui takes its strings from services, and context is built
    // from ui and names, so each must be declared above its user.
    platform::testing::test_services services;
    ScriptedHost ui {services.services.strings};
    // A single counter for the whole fixture. Each dialog created without an element takes the
    // next number from it, whatever its field kind. gtest builds a new fixture per test, so every
    // test starts counting again.
    element_name_counter names;
    form_dialog_context context {program_templates(), ui, names};
};

// Pins the exact strings each make_*_markup helper composes, including the spacing left where an
// optional flag is absent. Examples are the double space in an unchecked check box and the space
// before the closing bracket of a text box that is not required.
TEST(FormFieldMarkup, ComposesEachFieldAsTheDialogsDo)
{
    struct case_ {
        std::string made;
        std::string expected;
    };
    // A button's type is chosen by index: 0 gives BUTTON, 1 SUBMIT and 2 RESET.
    const case_ cases[] = {
        {make_button_markup(0, "", "button1"), "<input type=\"BUTTON\" value=\"\" name=\"button1\">"},
        {make_button_markup(1, "Send", "go"), "<input type=\"SUBMIT\" value=\"Send\" name=\"go\">"},
        {make_button_markup(2, "Clear", "r"), "<input type=\"RESET\" value=\"Clear\" name=\"r\">"},
        {make_check_box_markup(true, "chkbox1", "ON"), "<input CHECKED type=checkbox name=\"chkbox1\" value=\"ON\">"},
        {make_check_box_markup(false, "c", "ON"), "<input  type=checkbox name=\"c\" value=\"ON\">"},
        {make_radio_button_markup(true, "radio3", "radio3"), "<input CHECKED type=radio name=\"radio3\" value=\"radio3\">"},
        {make_hidden_field_markup("h", "v"), "<input type=\"hidden\" name=\"h\" value=\"v\">"},
        {make_label_markup("label1", "Town"), "<label name=\"label1\">Town</label>"},
        {make_text_box_markup("edit2", 20, "", false), "<input type=\"text\" name=\"edit2\" size=\"20\" value=\"\" >"},
        {make_text_box_markup("e", 5, "x", true),
            "<input type=\"text\" name=\"e\" size=\"5\" value=\"x\" quorbis_required>"},
        {make_text_area_markup(2, "edit3", 20, false, ""), "<textarea rows=\"2\" name=\"edit3\" cols=\"20\" ></textarea>"},
        {make_text_area_markup(9, "t", 40, true, "a"), "<textarea rows=\"9\" name=\"t\" cols=\"40\" quorbis_required>a</textarea>"},
        // Typed values stay text.
        {make_button_markup(0, "say \"hi\"", "b"), "<input type=\"BUTTON\" value=\"say &quot;hi&quot;\" name=\"b\">"},
        {make_label_markup("l", "<b>&amp;"), "<label name=\"l\">&lt;b&gt;&amp;amp;</label>"},
        {make_text_area_markup(2, "t", 20, false, "</textarea><p>"),
            "<textarea rows=\"2\" name=\"t\" cols=\"20\" >&lt;/textarea&gt;&lt;p&gt;</textarea>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, c.expected);
}

// Round-trips awkward text through every helper and the parser. Quotes, angle brackets, a closing
// tag, non-ASCII letters and text that already looks like entities must each read back from the
// DOM exactly as typed.
TEST_F(form_fields, EveryFieldReadsBackWhatWasTyped)
{
    for (const std::string typed : {"say \"hi\"", "a < b & c", "</textarea></label>", "Grüße, 東京 ✓", "&amp; &#65;"}) {
        // The name comes from the text's byte length, so say "hi" gives n8. Two of the strings are
        // 19 bytes long, and insert only checks the element count, so a repeated name does not
        // matter here.
        const auto name = "n" + std::to_string(typed.size());
        html::value v;
        auto button = insert(make_button_markup(1, typed, name));
        EXPECT_EQ(button->tag_name(), "INPUT");
        EXPECT_EQ(attribute(button, "value"), typed);
        EXPECT_EQ(attribute(button, "name"), name);
        auto check = insert(make_check_box_markup(false, name, typed));
        EXPECT_EQ(attribute(check, "value"), typed);
        auto radio = insert(make_radio_button_markup(true, typed, typed));
        radio->get(html::facet::input, "name", v);
        EXPECT_EQ(v.to_text(), typed);
        auto hidden = insert(make_hidden_field_markup(name, typed));
        EXPECT_EQ(attribute(hidden, "value"), typed);
        auto label = insert(make_label_markup(typed, typed));
        std::string text;
        label->inner_text(text);
        EXPECT_EQ(label->tag_name(), "LABEL");
        EXPECT_EQ(text, typed);
        EXPECT_EQ(attribute(label, "name"), typed);
        auto box = insert(make_text_box_markup(name, 7, typed, true));
        EXPECT_EQ(attribute(box, "value"), typed);
        EXPECT_EQ(attribute(box, "size"), "7");
        auto area = insert(make_text_area_markup(3, name, 9, false, typed));
        EXPECT_EQ(area->tag_name(), "TEXTAREA");
        // A textarea's content is its value, so it is read through the textarea facet rather than
        // as an attribute.
        area->get(html::facet::textarea, "value", v);
        EXPECT_EQ(v.to_text(), typed);
    }
}

// Three dialogs opened in turn without an element propose button1, edit2 and radio3, so the
// counter advances even when the first two are cancelled. The page loaded afterwards holds hidden4
// as a name and hidden5 as an id. The hidden-field dialog therefore skips both and proposes
// hidden6.
TEST_F(form_fields, NewFieldsProposeNamesFromOneCounterSkippingNamesThePageHolds)
{
    std::vector<std::string> proposed;
    ui.expect_dialog(CButtonDlg::IDD, [&](DialogDriver& d) {
        proposed.push_back(d.current().GetDlgItemText(1019));
        d.cancel();
    });
    ui.expect_dialog(COneLineEditBoxDlg::IDD, [&](DialogDriver& d) {
        proposed.push_back(d.current().GetDlgItemText(1019));
        EXPECT_EQ(d.current().GetDlgItemText(1020), "20");
        d.cancel();
    });
    ui.expect_dialog(CCheckRadioDlg::IDD_RADIO, [&](DialogDriver& d) {
        proposed.push_back(d.current().GetDlgItemText(1019));
        // The radio dialog pre-fills the value with the proposed name and starts checked, which
        // the markup at the end confirms.
        EXPECT_EQ(d.current().GetDlgItemText(1107), "radio3");
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1016));
        d.ok();
    });
    CButtonDlg button(context, pair());
    EXPECT_EQ(button.DoModal(), IDCANCEL);
    COneLineEditBoxDlg box(context, pair());
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    // The leading flag is true for the radio form; the check-box form later in this file passes
    // false.
    CCheckRadioDlg radio(true, CCheckRadioDlg::IDD_RADIO, context, pair());
    ASSERT_EQ(radio.DoModal(), IDOK);
    EXPECT_EQ(proposed, (std::vector<std::string> {"button1", "edit2", "radio3"}));
    EXPECT_EQ(radio.markup, "<input CHECKED type=radio name=\"radio3\" value=\"radio3\">");

    // A page saved in an earlier run already holds the next names.
    load("<body><input name=\"hidden4\"><input id=\"hidden5\"></body>");
    CHiddenFieldPropDlg hidden(context, pair());
    // The name is proposed when the dialog is constructed, so it can be read without running
    // DoModal or queuing a script.
    EXPECT_EQ(hidden.name, "hidden6");
}

// Opening an existing submit button enables only the submit type and shows Secure ticked.
// Unticking Secure and typing a value gives type 1 and secure 0. A plain button enables only the
// normal type, with Secure disabled. A new button enables Secure only while Submit is chosen, and
// choosing Reset disables it again.
TEST_F(form_fields, PushButtonTypesAndTheSecureCheckBox)
{
    ui.expect_dialog(CButtonDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_FALSE(dialog.item(CButtonDlg::IDC_NORMAL).enabled);
        EXPECT_TRUE(dialog.item(CButtonDlg::IDC_SUBMIT).enabled);
        EXPECT_FALSE(dialog.item(CButtonDlg::IDC_RESET).enabled);
        EXPECT_TRUE(dialog.item(CButtonDlg::IDC_SECURE).enabled);
        EXPECT_TRUE(dialog.IsDlgButtonChecked(CButtonDlg::IDC_SECURE));
        d.click(CButtonDlg::IDC_SECURE);
        d.type(1107, "Send");
        d.ok();
    });
    // The bool passed here is true for the submit button and false for the plain one, and the
    // dialog shows it as the Secure tick.
    CButtonDlg submit(context, by_id("s"), true, pair());
    ASSERT_EQ(submit.DoModal(), IDOK);
    EXPECT_EQ(submit.type, 1);
    EXPECT_EQ(submit.secure, 0);
    // The value is checked only after write_button_element, which carries the dialog's fields onto
    // the element.
    submit.write_button_element();
    EXPECT_EQ(attribute(by_id("s"), "value"), "Send");

    ui.expect_dialog(CButtonDlg::IDD, [](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(CButtonDlg::IDC_SECURE).enabled);
        EXPECT_TRUE(d.current().item(CButtonDlg::IDC_NORMAL).enabled);
        // Clicking item 9 and pressing F1 each add one help request, which is why the list below
        // holds 352 twice.
        d.click(9);
        d.f1();
        d.cancel();
    });
    CButtonDlg plain(context, by_id("b"), false, pair());
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.help_requests, (std::vector<int> {352, 352}));

    ui.expect_dialog(CButtonDlg::IDD, [](DialogDriver& d) {
        EXPECT_FALSE(d.current().item(CButtonDlg::IDC_SECURE).enabled);
        d.click(CButtonDlg::IDC_SUBMIT);
        EXPECT_TRUE(d.current().item(CButtonDlg::IDC_SECURE).enabled);
        d.click(CButtonDlg::IDC_SECURE);
        d.click(CButtonDlg::IDC_RESET);
        EXPECT_FALSE(d.current().item(CButtonDlg::IDC_SECURE).enabled);
        d.ok();
    });
    CButtonDlg fresh(context, pair());
    ASSERT_EQ(fresh.DoModal(), IDOK);
    // Type 2 is Reset. The markup keeps the empty value and the name button1, because this test's
    // counter starts fresh.
    EXPECT_EQ(fresh.type, 2);
    EXPECT_EQ(fresh.markup, "<input type=\"RESET\" value=\"\" name=\"button1\">");
}

// The radio dialog offers each existing radio group so a new radio can join one, and choosing size
// is accepted although that name is on the page. The check-box dialog refuses news, a name the
// page holds, showing the duplicate message and keeping the dialog open.
TEST_F(form_fields, RadioGroupsAreSharedButOtherNamesAreRefused)
{
    ui.expect_dialog(CCheckRadioDlg::IDD_RADIO, [](DialogDriver& d) {
        // The two radios named size appear as a single entry, in page order before colour.
        EXPECT_EQ(d.current().item(1019).items, (std::vector<std::string> {"size", "colour"}));
        d.select(1019, "size");
        d.ok();
    });
    CCheckRadioDlg radio(true, CCheckRadioDlg::IDD_RADIO, context, pair());
    ASSERT_EQ(radio.DoModal(), IDOK);
    EXPECT_EQ(radio.name, "size");

    ui.expect_dialog(CCheckRadioDlg::IDD_CHECK_BOX, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1107), "ON");
        d.type(1019, "news");
        d.ok();
        // The retried name has its leading spaces trimmed, and clicking 1016 leaves the box
        // unchecked, as the markup below shows.
        d.type(1019, "  offers");
        d.click(1016);
        d.ok();
    });
    ui.expect_message(duplicate_message, MB_OK | MB_ICONSTOP, IDOK);
    CCheckRadioDlg check(false, CCheckRadioDlg::IDD_CHECK_BOX, context, pair());
    ASSERT_EQ(check.DoModal(), IDOK);
    EXPECT_EQ(check.markup, "<input  type=checkbox name=\"offers\" value=\"ON\">");
    // Every queued script and message was used, so the duplicate message appeared exactly once.
    EXPECT_EQ(ui.pending(), 0u);
}

// The city box opens with its name, a size of 20 although the input has no size attribute, and the
// required tick read from the page. Sizes 0 and 501 are each refused with the range message and
// the dialog stays open. 500, the upper bound, is accepted.
TEST_F(form_fields, TextBoxesKeepTheirRangesAndRequiredFlag)
{
    const std::string range = "Please enter an integer between 1 and 500.";
    ui.expect_dialog(COneLineEditBoxDlg::IDD, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1019), "city");
        EXPECT_EQ(d.current().GetDlgItemText(1020), "20") << "an input without size shows 20";
        EXPECT_TRUE(d.current().IsDlgButtonChecked(1191));
        d.type(1020, "0");
        d.ok();
        d.type(1020, "501");
        d.ok();
        d.type(1020, "500");
        d.click(1191);
        d.ok();
    });
    // One message is queued for each refused size.
    ui.expect_message(range, MB_OK | MB_ICONEXCLAMATION, IDOK);
    ui.expect_message(range, MB_OK | MB_ICONEXCLAMATION, IDOK);
    COneLineEditBoxDlg box(context, by_id("t"), pair());
    ASSERT_EQ(box.DoModal(), IDOK);
    box.write_text_box_element();
    EXPECT_EQ(attribute(by_id("t"), "size"), "500");
    // remove_attribute reports whether it found the attribute to remove.
    bool removed = false;
    EXPECT_EQ(by_id("t")->remove_attribute("quorbis_required", removed), html::S_OK);
    EXPECT_FALSE(removed) << "clearing Required Field removes the attribute";

    // The textarea has neither rows nor cols, and the dialog shows 20 and 2. The 999 typed for
    // rows is then written back unchanged.
    ui.expect_dialog(CScrollingLineDlg::IDD, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1020), "20");
        EXPECT_EQ(d.current().GetDlgItemText(1021), "2");
        d.type(1021, "999");
        d.type(1012, "a < b");
        d.click(1191);
        d.ok();
    });
    CScrollingLineDlg area(context, by_id("x"), pair());
    ASSERT_EQ(area.DoModal(), IDOK);
    area.write_text_area_element();
    EXPECT_EQ(attribute(by_id("x"), "rows"), "999");
    EXPECT_EQ(attribute(by_id("x"), "quorbis_required"), "");
    html::value value;
    by_id("x")->get(html::facet::textarea, "value", value);
    // Text typed with a < reads back literally, not as a tag.
    EXPECT_EQ(value.to_text(), "a < b");
}

// A label made without an element is inserted from its markup and then reopened on that element.
// Its text shows exactly as typed, markup characters included, and its proposed name label1 comes
// back.
TEST_F(form_fields, AFieldMadeNewReopensWithWhatWasTyped)
{
    ui.expect_dialog(CLabelPropertiesDlg::IDD, [](DialogDriver& d) {
        d.type(1107, "<i>Town</i> & \"county\"");
        d.ok();
    });
    CLabelPropertiesDlg made(context, pair());
    ASSERT_EQ(made.DoModal(), IDOK);
    auto label = insert(made.markup);
    ui.expect_dialog(CLabelPropertiesDlg::IDD, [](DialogDriver& d) {
        EXPECT_EQ(d.current().GetDlgItemText(1107), "<i>Town</i> & \"county\"");
        EXPECT_EQ(d.current().GetDlgItemText(1019), "label1");
        d.type(1019, "label1"); // its own name passes
        d.type(1107, "Town");
        d.ok();
    });
    CLabelPropertiesDlg edited(context, label, pair());
    ASSERT_EQ(edited.DoModal(), IDOK);
    edited.write_label_element();
    std::string text;
    label->inner_text(text);
    EXPECT_EQ(text, "Town");
}

// make_select_markup takes the name, the multiple flag, width, height and the choices; each choice
// is text, selected flag and value. Height is written before width in the style. An empty height
// is left out, as the make_select_style case shows. Each option ends with CRLF, an empty value
// writes no value attribute, and option text and values are escaped.
TEST(FormFieldMarkup, SelectsOpenWithTheirStyleAndListTheirChoices)
{
    EXPECT_EQ(make_select_markup("dropdown1", false, "", "", {}), "<select name=\"dropdown1\" ></select>");
    EXPECT_EQ(make_select_markup("d", true, "50%", "80px", {{"One", true, ""}, {"Two \"2\" <b>", false, "2&3"}}),
        "<select style=\" HEIGHT: 80px; WIDTH: 50%\" name=\"d\" multiple><option selected >One</option>\r\n"
        "<option value=\"2&amp;3\"  >Two \"2\" &lt;b&gt;</option>\r\n</select>");
    EXPECT_EQ(make_select_style("10px", ""), " WIDTH: 10px");
}

using choice_rows = std::vector<select_choice>;

struct drop_downs : form_fields {
    // The next Add Choice dialog takes this choice.
    void expect_add(const std::string& text, const std::string& value, bool selected)
    {
        // The lambda captures by value because the script runs later, when DoModal opens the
        // dialog, after this helper has returned.
        ui.expect_dialog(CDropDownAddChoiceDlg::IDD, [=](DialogDriver& d) {
            d.type(CDropDownAddChoiceDlg::IDC_CHOICE, text);
            // Leaving the value empty keeps Specify Value unticked, and such a choice is stored
            // with an empty value, as the Three row shows later.
            if (!value.empty()) {
                d.click(CDropDownAddChoiceDlg::IDC_SPECIFY_VALUE);
                d.type(CDropDownAddChoiceDlg::IDC_VALUE, value);
            }
            if (selected)
                d.click(CDropDownAddChoiceDlg::IDC_SELECTED);
            d.ok();
        });
    }
};

// Three choices are added and then reordered: Move Up on Three puts it above Two. Removing row 0,
// One, leaves Three then Two, which are written in that order with Two's value and its selected
// flag.
TEST_F(drop_downs, ChoicesAreAddedMovedAndKeptWithOneSelected)
{
    ui.expect_dialog(CDropDownPropertiesDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_EQ(dialog.GetDlgItemText(1021), "dropdown1");
        EXPECT_FALSE(dialog.item(CDropDownPropertiesDlg::IDC_MODIFY).enabled);
        EXPECT_FALSE(dialog.item(CDropDownPropertiesDlg::IDC_HEIGHT_CHECK).enabled) << "one selection: no height";
        // Each Add click opens one Add Choice dialog, using the three expect_add scripts queued
        // below in turn.
        for (int i = 0; i < 3; ++i)
            d.click(CDropDownPropertiesDlg::IDC_ADD);
        const auto& list = dialog.item(CDropDownPropertiesDlg::IDC_CHOICES);
        ASSERT_EQ(list.rows.size(), 3u);
        EXPECT_EQ(list.row_text(0, 1), "No") << "the later selected choice clears the first";
        EXPECT_EQ(list.row_text(1, 1), "Yes");
        // The third column shows the value, or nothing when none was specified.
        EXPECT_EQ(list.row_text(1, 2), "2");
        EXPECT_EQ(list.row_text(2, 2), "");
        EXPECT_EQ(list.declared.columns.at(0).title, "Choice");
        EXPECT_TRUE(dialog.item(CDropDownPropertiesDlg::IDC_MOVE_DOWN).enabled);
        // Move Up on the first row and Move Down on the last change nothing.
        d.select_items(CDropDownPropertiesDlg::IDC_CHOICES, {0});
        d.click(CDropDownPropertiesDlg::IDC_MOVE_UP);
        EXPECT_EQ(list.row_text(0, 0), "One");
        d.select_items(CDropDownPropertiesDlg::IDC_CHOICES, {2});
        d.click(CDropDownPropertiesDlg::IDC_MOVE_DOWN);
        EXPECT_EQ(list.row_text(2, 0), "Three");
        d.click(CDropDownPropertiesDlg::IDC_MOVE_UP);
        EXPECT_EQ(list.row_text(1, 0), "Three");
        EXPECT_EQ(list.row_text(2, 0), "Two");
        d.select_items(CDropDownPropertiesDlg::IDC_CHOICES, {0});
        d.click(CDropDownPropertiesDlg::IDC_REMOVE);
        d.ok();
    });
    expect_add("One", "", true);
    expect_add("Two", "2", true);
    expect_add("Three", "", false);
    CDropDownPropertiesDlg dialog(context, pair());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The result keeps Two as the only selected choice, even after One was removed.
    EXPECT_EQ(dialog.choices(), (choice_rows {{"Three", false, ""}, {"Two", true, "2"}}));
    EXPECT_EQ(dialog.markup, "<select name=\"dropdown1\" ><option  >Three</option>\r\n"
                             "<option value=\"2\" selected >Two</option>\r\n</select>");
}

// The Value box stays disabled and copies the choice text until Specify Value is ticked. Unticking
// restores the copy, and ticking again brings back the value typed earlier. An OK with no choice
// text shows the required message and keeps the dialog open.
TEST_F(drop_downs, AddChoiceMirrorsTheChoiceUntilAValueIsSpecified)
{
    ui.expect_dialog(CDropDownAddChoiceDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_FALSE(dialog.item(CDropDownAddChoiceDlg::IDC_VALUE).enabled);
        d.ok();
        d.type(CDropDownAddChoiceDlg::IDC_CHOICE, "Large");
        EXPECT_EQ(dialog.GetDlgItemText(CDropDownAddChoiceDlg::IDC_VALUE), "Large");
        d.click(CDropDownAddChoiceDlg::IDC_SPECIFY_VALUE);
        d.type(CDropDownAddChoiceDlg::IDC_VALUE, "L");
        d.click(CDropDownAddChoiceDlg::IDC_SPECIFY_VALUE);
        EXPECT_EQ(dialog.GetDlgItemText(CDropDownAddChoiceDlg::IDC_VALUE), "Large");
        d.click(CDropDownAddChoiceDlg::IDC_SPECIFY_VALUE);
        EXPECT_EQ(dialog.GetDlgItemText(CDropDownAddChoiceDlg::IDC_VALUE), "L") << "the typed value comes back";
        d.ok();
    });
    ui.expect_message("The choice field is required", MB_OK | MB_ICONINFORMATION, IDOK);
    // The Add Choice dialog takes only the templates and the host, not the form context.
    CDropDownAddChoiceDlg dialog(program_templates(), ui);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.result(), (select_choice {"Large", false, "L"}));
}

// Editing an existing multiple select must keep everything the dialog has no control for: class,
// onchange, the id attribute, the colour in its style and both options. The dialog opens with the
// height box ticked at 80, written back as 80px.
TEST_F(drop_downs, AnExistingSelectKeepsWhatTheDialogDoesNotShow)
{
    load("<body><form><select id=\"s\" class=\"wide\" name=\"size\" size=\"4\" multiple onchange=\"go()\" "
         "quorbis_id=\"x\" style=\"color: red\"><option value=\"s\">Small<option selected>Big</select></form></body>");
    ui.expect_dialog(CDropDownPropertiesDlg::IDD, [](DialogDriver& d) {
        auto& dialog = d.current();
        EXPECT_TRUE(dialog.IsDlgButtonChecked(CDropDownPropertiesDlg::IDC_HEIGHT_CHECK));
        EXPECT_EQ(dialog.GetDlgItemText(1064), "80");
        EXPECT_TRUE(dialog.IsDlgButtonChecked(2072));
        EXPECT_EQ(dialog.item(CDropDownPropertiesDlg::IDC_CHOICES).row_text(1, 1), "Yes");
        d.ok();
    });
    CDropDownPropertiesDlg dialog(context, by_id("s"), pair());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    dialog.write_select_element();
    const auto select = by_id("s");
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(attribute(select, "class"), "wide");
    EXPECT_EQ(attribute(select, "onchange"), "go()");
    EXPECT_EQ(attribute(select, "quorbis_id"), "x");
    EXPECT_EQ(select->style()->get("height"), "80px");
    EXPECT_EQ(select->style()->get("color"), "red");
    EXPECT_EQ(select->facet_collection(html::facet::select, "options")->length(), 2);

    // "No" disables the height and writes none.
    ui.expect_dialog(CDropDownPropertiesDlg::IDD, [](DialogDriver& d) {
        d.click(CDropDownPropertiesDlg::IDC_MULTIPLE_NO);
        EXPECT_FALSE(d.current().item(CDropDownPropertiesDlg::IDC_HEIGHT_CHECK).enabled);
        EXPECT_FALSE(d.current().item(1064).enabled);
        EXPECT_FALSE(d.current().item(2073).enabled);
        d.ok();
    });
    CDropDownPropertiesDlg single(context, select, pair());
    ASSERT_EQ(single.DoModal(), IDOK);
    // Choosing No leaves height empty, so no height reaches the style.
    EXPECT_EQ(single.height, "");
    single.write_select_element();
    EXPECT_EQ(select->style()->get("height"), "");
    // The multiple attribute is gone: reading it gives empty text, and remove_attribute finds
    // nothing to remove.
    EXPECT_EQ(attribute(select, "multiple"), "");
    bool removed = true;
    select->remove_attribute("multiple", removed);
    EXPECT_FALSE(removed);
}

}
}
