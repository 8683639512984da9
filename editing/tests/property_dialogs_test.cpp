/*
 * Tests the helpers shared by the property dialogs, using a small template set parsed from text
 * and two test dialogs built on it. field_dialog, derived from CWizardPropDlg, proposes a name
 * from a shared counter, limits its edits and can fail its exchange on demand; it is used to check
 * naming, edit limits, help, tool tips and refused closes. size_dialog, derived from Dialog,
 * exchanges a width with a unit and a height through exchange_size_with_unit. Free functions are
 * checked directly: alignment lists, field-name validation, object ids, plain file names,
 * attribute escaping and bookmark collection. host_fixture collects the UI trace lines while it
 * exists.
 */
#include "editing/tests/document_fixture.h"

#include "core/vocab/object_kinds.h"
#include "editing/dialogs/element_properties.h"
#include "editing/dialogs/insert_script_dlg.h"
#include "editing/dialogs/link_markup.h"
#include "editing/dialogs/wizard_prop_dlg.h"
#include "platform/strings/string_table.h"
#include "platform/testing/test_services.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/scripted_host.h"

namespace editing::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::ScriptedHost;

// The templates are parsed once into a function-local static, so every dialog built here shares
// the same objects. Dialog 700 carries help id 345, and 701 holds a width check, edit and unit
// radio pair, plus a height check and edit.
const DialogTemplates& test_templates()
{
    static const auto loaded = DialogTemplates::parse(R"(
dialog 700 "Field" help=345
edit 1001
edit 1002
button 4 "Image &File"
edit 1006
button 3 "B&rowse"
edit 1003
static 1130 "a label with no hint"
button 9 "Help"
button 1 "OK"
button 2 "Cancel"
end
dialog 701 "Sizes"
check 1214 "Width"
edit 1063
radio 1070 "pixels" auto group
radio 1071 "percent" auto
check 1215 "Height"
edit 1064
button 1 "OK"
end
)",
        "test");
    return loaded;
}

// A property dialog that proposes a default name for a new element of its prefix, keeps
// its limits, and fails its exchange on demand.
class field_dialog final : public CWizardPropDlg {
public:
    field_dialog(UiHost& host, element_name_counter& names, std::string prefix)
        : CWizardPropDlg(test_templates().get(700), host), names_(names), prefix_(std::move(prefix))
    {
    }
    // The name is proposed before the base's OnInitDialog, so the base's first exchange puts it
    // into 1001. If that first exchange fails, initialisation stops before the limits are set. As
    // the tests show, the limits cap 1001 at 255 characters and 1002 at 4.
    bool OnInitDialog() override
    {
        name = make_unique_element_name(names_, prefix_);
        if (!CWizardPropDlg::OnInitDialog())
            return false;
        limit_property_edits(*this, {1001}, {1002});
        return true;
    }
    // The text exchange runs before the failure, so fail_exchange refuses the exchange whichever
    // way it runs.
    void DoDataExchange(DataExchange& exchange) override
    {
        exchange.text(1001, name);
        if (fail_exchange)
            exchange.Fail();
    }
    std::string name;
    bool fail_exchange = false;

private:
    // A reference, so the counter must outlive the dialog. Dialogs that share one counter draw
    // numbers in turn.
    element_name_counter& names_;
    std::string prefix_;
};

// The trace callback captures this, and the destructor removes it so that later traces do not
// reach a destroyed fixture. services is declared before host because host is built from
// services.services.strings.
struct host_fixture {
    host_fixture()
    {
        set_ui_trace([this](const std::string& line) { traced.push_back(line); });
    }
    ~host_fixture() { set_ui_trace(nullptr); }
    platform::testing::test_services services;
    ScriptedHost host {services.services.strings};
    std::vector<std::string> traced;
};

// The three prefixes share one counter, so the numbers run 1, 2, 3 across them instead of
// restarting for each prefix.
TEST(PropertyDialogs, NewElementsDrawTheirNumbersFromOneCounter)
{
    host_fixture f;
    element_name_counter names;
    std::vector<std::string> proposed;
    for (const char* prefix : {"button", "edit", "radio"}) {
        f.host.expect_dialog(700, [&](DialogDriver& d) {
            proposed.push_back(d.current().GetDlgItemText(1001));
            d.ok();
        });
        field_dialog dialog(f.host, names, prefix);
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(proposed, (std::vector<std::string> {"button1", "edit2", "radio3"}));
}

// 300 typed characters are cut to 255, and "12345" keeps only "1234". The Help button and F1 each
// send help id 345, which gives two requests.
TEST(PropertyDialogs, KeepTheSharedConventions)
{
    host_fixture f;
    element_name_counter names;
    field_dialog dialog(f.host, names, "edit");
    f.host.expect_dialog(700, [&](DialogDriver& d) {
        d.type(1001, std::string(300, 'n'));
        d.type(1002, "12345");
        EXPECT_EQ(d.current().GetDlgItemText(1001).size(), 255u);
        EXPECT_EQ(d.current().GetDlgItemText(1002), "1234");
        d.click(IDHELP);
        d.f1();
        d.cancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(f.host.help_requests, (std::vector<int> {345, 345}));
    EXPECT_EQ(dialog.name, "edit1"); // Cancel wrote nothing back

    // A failing exchange keeps the dialog open with its trace line.
    field_dialog failing(f.host, names, "edit");
    f.host.expect_dialog(700, [&](DialogDriver& d) {
        failing.fail_exchange = true;
        d.ok();
        EXPECT_FALSE(d.current().ended());
        failing.fail_exchange = false;
        d.ok();
    });
    EXPECT_EQ(failing.DoModal(), IDOK);
    EXPECT_EQ(f.traced, std::vector<std::string> {"UpdateData failed during dialog termination.\n"});
}

// Edit 1006 shows its hint only while button 4 is disabled, and 1003 only while button 3 is
// disabled. Static 1130 has no hint in either state.
TEST(PropertyDialogs, FileFieldsHintAtAUrlWhileTheirBrowseButtonIsDisabled)
{
    host_fixture f;
    element_name_counter names;
    field_dialog dialog(f.host, names, "edit");
    f.host.expect_dialog(700, [&](DialogDriver& d) {
        EXPECT_TRUE(d.current().tooltips_enabled());
        EXPECT_EQ(d.hover(1006), "");
        d.current().EnableItem(4, false);
        EXPECT_EQ(d.hover(1006), "Please enter a URL when hosting an image outside of Quorbis");
        EXPECT_EQ(d.hover(1003), "");
        d.current().EnableItem(3, false);
        EXPECT_EQ(d.hover(1003), "Please enter a URL when hosting the pull file outside of Quorbis");
        EXPECT_EQ(d.hover(1130), "");
        d.cancel();
    });
    dialog.DoModal();

    // Tool tips come on only once the dialog was made; a failed start leaves them off.
    field_dialog failing(f.host, names, "edit");
    // With the exchange failing, create returns false and tool tips are never switched on.
    failing.fail_exchange = true;
    EXPECT_FALSE(failing.create());
    EXPECT_FALSE(failing.tooltips_enabled());
}

TEST(PropertyDialogs, ALongHintIsCutOnACharacterBoundary)
{
    // 78 bytes, then a two-byte character that would end past the 79th.
    const std::string hint = std::string(78, 'x') + "\xC3\xA9" + "tail";
    // The table holds only string 1171, and the 1006 hint comes back as a cut copy of it, so that
    // hint is read from 1171. The cut keeps 78 bytes rather than split the two-byte character.
    auto strings = platform::strings::string_table::parse("1171 \"" + hint + "\"\n", "strings.txt");
    ScriptedHost host(strings);
    element_name_counter names;
    field_dialog dialog(host, names, "edit");
    ASSERT_TRUE(dialog.create());
    dialog.EnableItem(4, false);
    EXPECT_EQ(dialog.tooltip_text(1006), std::string(78, 'x'));
}

TEST(PropertyDialogs, AlignmentListsAndTheirIndexes)
{
    // image_align_index maps "absMiddle" to 4, "texttop" to 3 and an empty value to 5. align_index
    // with true matches "CENTER" to "Center" at 3 in the horizontal list. With false it searches a
    // list that lacks "Center" (-1) but has "baseline" at 3.
    EXPECT_EQ(image_align_index("absMiddle"), 4);
    EXPECT_EQ(image_align_index(""), 5);
    EXPECT_EQ(image_align_index("texttop"), 3);
    EXPECT_EQ(align_index("CENTER", true), 3);
    EXPECT_EQ(align_index("Center", false), -1);
    EXPECT_EQ(align_index("baseline", false), 3);

    host_fixture f;
    element_name_counter names;
    field_dialog dialog(f.host, names, "edit");
    ASSERT_TRUE(dialog.create());
    // The combo is given a stale entry first. Each fill replaces the whole list, so the horizontal
    // list holds exactly four entries with 0 selected, and the vertical list five with 0 selected.
    // The image list has ten entries, starts with "Not set" and leaves nothing selected.
    ControlTemplate combo;
    combo.id = 800;
    combo.kind = ControlKind::combo_box;
    dialog.add_control(combo);
    dialog.add_string(800, "left over");
    fill_horizontal_align_combo(dialog, 800);
    EXPECT_EQ(dialog.item(800).items, (std::vector<std::string> {"Default", "Left", "Right", "Center"}));
    EXPECT_EQ(dialog.get_cur_sel(800), 0);
    fill_vertical_align_combo(dialog, 800);
    EXPECT_EQ(dialog.item(800).items.size(), 5u);
    EXPECT_EQ(dialog.get_cur_sel(800), 0);
    fill_image_align_combo(dialog, 800);
    EXPECT_EQ(dialog.item(800).items.front(), "Not set");
    EXPECT_EQ(dialog.item(800).items.size(), 10u);
    EXPECT_EQ(dialog.get_cur_sel(800), -1);
}

// Loads a form with two inputs, "first" (id "one") and "second" (id "two"), against which names
// are checked.
struct field_names : document_fixture {
    field_names()
    {
        load("<html><body><form>"
             "<input name=\"first\" id=\"one\">"
             "<input name=\"second\" id=\"two\">"
             "</form></body></html>");
    }
    ScriptedHost host {services.services.strings};
    platform::testing::test_services services;
};

// validate_field_name trims leading blanks in place but keeps a trailing space, then refuses any
// name that still holds a space. A name that is empty, or becomes empty after trimming, is refused
// as empty. A new element may not take any name or id on the page. The element being edited may
// keep its own name or take its own id, and the check is case-sensitive, so "First" passes.
// pending() at 0 shows that each queued message was shown and no other.
TEST_F(field_names, ANameIsTrimmedRefusedWhenEmptyBlankOrTakenAndNeverByItsOwnElement)
{
    platform::testing::test_services local;
    ScriptedHost host(local.services.strings);
    const auto first = by_id("one");
    const std::string spaces = "Spaces are not allowed in the Name field";
    const std::string empty = "Each form field must have the non-empty name";
    const std::string duplicate = "Duplicate fields are not allowed in the form.\nPlease specify unique name.";
    struct case_ {
        std::string typed;
        std::string old_name;
        bool own; // the dialog edits the element "first" (id "one")
        std::string message; // empty: accepted
        std::string kept;
    };
    const case_ cases[] = {
        {"  \tnew_name", "", false, "", "new_name"},
        {"new name", "", false, spaces, "new name"},
        {"new_name ", "", false, spaces, "new_name "},
        {"", "", false, empty, ""},
        {"   ", "", false, empty, ""},
        // A new element is refused every name and id the page holds.
        {"first", "", false, duplicate, "first"},
        {"one", "", false, duplicate, "one"},
        {"two", "", false, duplicate, "two"},
        // The field keeps its own name, may take its own id, but not another field's name.
        {"first", "first", true, "", "first"},
        {"one", "first", true, "", "one"},
        {"second", "first", true, duplicate, "second"},
        {"First", "first", true, "", "First"},
    };
    for (const auto& c : cases) {
        if (!c.message.empty())
            host.expect_message(c.message, MB_OK | MB_ICONSTOP, IDOK);
        std::string name = c.typed;
        EXPECT_EQ(validate_field_name(host, name, c.old_name, pair(), c.own ? first : nullptr), c.message.empty())
            << "\"" << c.typed << "\"";
        EXPECT_EQ(name, c.kept);
        EXPECT_EQ(host.pending(), 0u);
    }
}

TEST_F(field_names, ElementsGiveTheirObjectIdAndHostedSource)
{
    // read_element_object_id splits an id such as "picture12" into the kind picture and the number
    // 12. A missing or unreadable id, or a null element, gives 0 and core::unknown.
    // read_element_source_href returns the hosted source, or "" when there is none.
    load("<html><body><img id=\"a\" quorbis_id=\"picture12\" quorbis_src_href=\"http://x/a.gif\">"
         "<img id=\"b\"><a id=\"c\" quorbis_id=\"hyperlink3\">l</a><img id=\"d\" quorbis_id=\"nonsense\"></body></html>");
    struct case_ {
        std::string id;
        int number;
        int kind;
        std::string source;
    };
    const case_ cases[] = {
        {"a", 12, core::picture, "http://x/a.gif"},
        {"b", 0, core::unknown, ""},
        {"c", 3, core::hyperlink, ""},
        {"d", 0, core::unknown, ""},
    };
    for (const auto& c : cases) {
        int number = -1;
        int kind = -1;
        read_element_object_id(by_id(c.id), number, kind);
        EXPECT_EQ(number, c.number) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
        EXPECT_EQ(read_element_source_href(by_id(c.id)), c.source) << c.id;
    }
    int number = -1;
    int kind = -1;
    read_element_object_id(nullptr, number, kind);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(kind, core::unknown);
    EXPECT_EQ(read_element_source_href(nullptr), "");
}

TEST(PropertyDialogs, PlainFileNames)
{
    // Empty input, a drive-relative "c:a" and a trailing slash are refused. "a:b/c" is accepted
    // because its last part after the separator is a plain name.
    const std::pair<const char*, bool> cases[] = {
        {"pictures/a.gif", true}, {"a", true}, {"x\\y", true}, // the path record splits at "\" too
        {"c:a", false}, {"", false}, {"folder/", false}, {"a:b/c", true},
    };
    for (const auto& [path, plain] : cases)
        EXPECT_EQ(is_plain_file_name(path), plain) << path;
}

TEST_F(field_names, WrittenAttributesReadBackExactlyAsTyped)
{
    // The typed value holds quotes, "&", "<b>", an entity and a quoted onclick. Reading it back
    // unchanged, with only one A element and the PARAM name and value intact, shows that
    // append_markup_attribute and append_param_line escape what they write. Each param line ends
    // in ">\r\n".
    const std::string typed = "He said \"hi\" & left <b> &amp; behind' \"onclick=\"x";
    std::string anchor = "<a";
    append_markup_attribute(anchor, "title", typed);
    append_quoted_attribute(anchor, "id", "z");
    anchor += ">link</a>";
    EXPECT_NE(anchor.find("&quot;hi&quot;"), std::string::npos);
    std::string params;
    append_param_line(params, "Movie\"", typed);
    EXPECT_EQ(params.substr(params.size() - 3), ">\r\n");
    load("<html><body>" + anchor + "<object id=\"o\">" + params + "</object></body></html>");
    html::value title;
    ASSERT_EQ(by_id("z")->get_attribute("title", title), html::S_OK);
    EXPECT_EQ(title.to_text(), typed);
    EXPECT_EQ(doc->all()->tags("A")->length(), 1);
    const auto param = by_id("o")->all()->tags("PARAM")->item(0L);
    ASSERT_TRUE(param);
    html::value name;
    html::value value;
    param->get_attribute("name", name);
    param->get_attribute("value", value);
    EXPECT_EQ(name.to_text(), "Movie\"");
    EXPECT_EQ(value.to_text(), typed);
}

TEST_F(field_names, BookmarkNamesKeepTheirAnchorsPlaces)
{
    // The expected list keeps document order and skips the anchor that has only an href.
    load("<html><body><a name=\"top\">t</a><a href=\"x.htm\">link</a><a name=\"\">u</a><a name=\"end\">e</a>"
         "<a name=\"\">last</a></body></html>");
    std::vector<std::string> names;
    collect_bookmark_names(*doc, names);
    EXPECT_EQ(names, (std::vector<std::string> {"top", "", "end"}));
}

// The size exchange of dialog 701: width with radio buttons, height without.
class size_dialog final : public Dialog {
public:
    explicit size_dialog(UiHost& host) : Dialog(test_templates().get(701), host) { }
    void DoDataExchange(DataExchange& exchange) override
    {
        // Width goes through check 1214, edit 1063 and the unit radios that start at 1070, with
        // 10000 as the pixel limit. Height has no radio (0), so it is always in px with a limit of
        // 800. The tests show that percent is capped at 100.
        exchange_size_with_unit(exchange, 1214, 1063, width, 1070, 10000, "px");
        exchange_size_with_unit(exchange, 1215, 1064, height, 0, 800, "px");
    }
    std::string width;
    std::string height;
};

TEST(SizeWithUnit, LoadsNumberAndUnitAndSavesThemBack)
{
    struct case_ {
        std::string stored;
        bool checked;
        std::string shown;
        bool percent;
    };
    // "50%" opens in percent, and "80px", "80PX" and "80" open in pixels. Empty clears the check
    // and disables the edit, the percent radio and the height edit. After create, width holds only
    // the number, and UpdateData(true) adds the unit back, or gives "" when unchecked.
    const case_ cases[] = {
        {"50%", true, "50", true},
        {"80px", true, "80", false},
        {"80PX", true, "80", false},
        {"80", true, "80", false},
        {"", false, "", false},
    };
    for (const auto& c : cases) {
        platform::testing::test_services services;
        ScriptedHost host(services.services.strings);
        size_dialog dialog(host);
        dialog.width = c.stored;
        dialog.height = c.stored;
        ASSERT_TRUE(dialog.create());
        EXPECT_EQ(dialog.IsDlgButtonChecked(1214), c.checked) << c.stored;
        EXPECT_EQ(dialog.GetDlgItemText(1063), c.shown) << c.stored;
        EXPECT_EQ(dialog.IsDlgButtonChecked(1071), c.percent) << c.stored;
        EXPECT_EQ(dialog.IsDlgButtonChecked(1070), !c.percent) << c.stored;
        EXPECT_EQ(dialog.item(1063).enabled, c.checked) << c.stored;
        EXPECT_EQ(dialog.item(1071).enabled, c.checked) << c.stored;
        EXPECT_EQ(dialog.item(1064).enabled, c.checked) << c.stored;
        EXPECT_EQ(dialog.width, c.shown); // the value keeps the number without its unit
        ASSERT_TRUE(dialog.UpdateData(true));
        const std::string saved = c.checked ? c.shown + (c.percent ? "%" : "px") : "";
        EXPECT_EQ(dialog.width, saved) << c.stored;
    }
}

TEST(SizeWithUnit, NumbersOutsideTheirRangeKeepTheDialogOpen)
{
    struct case_ {
        int radio;    // the unit chosen for the width
        std::string width;
        std::string height;
        std::string refused; // the message; empty when saved
    };
    // Both limits are inclusive: 100% and 10000px are saved, while 101 and 10001 are refused.
    // Width is checked before height, so 801 is reported only when the width passes. A negative
    // number gets the range message, and "wide" gets the plain integer message.
    const case_ cases[] = {
        {1071, "100", "800", ""},
        {1071, "101", "1", "Please enter an integer between 0 and 100."},
        {1070, "10000", "0", ""},
        {1070, "10001", "1", "Please enter an integer between 0 and 10000."},
        {1070, "5", "801", "Please enter an integer between 0 and 800."},
        {1070, "-1", "1", "Please enter an integer between 0 and 10000."},
        {1070, "wide", "1", "Please enter an integer."},
    };
    for (const auto& c : cases) {
        platform::testing::test_services services;
        ScriptedHost host(services.services.strings);
        size_dialog dialog(host);
        dialog.width = "1";
        dialog.height = "1";
        host.expect_dialog(701, [&](DialogDriver& d) {
            d.click(c.radio);
            d.type(1063, c.width);
            d.type(1064, c.height);
            if (!c.refused.empty())
                host.expect_message(c.refused, MB_OK | MB_ICONEXCLAMATION, IDOK);
            d.ok();
            EXPECT_EQ(d.current().ended(), c.refused.empty()) << c.width << " " << c.height;
            // A refused dialog is still open, so it is ended with IDCANCEL, letting DoModal return
            // and leaving width and height unsaved.
            if (!d.current().ended())
                d.current().EndDialog(IDCANCEL);
        });
        dialog.DoModal();
        if (c.refused.empty()) {
            EXPECT_EQ(dialog.width, c.width + (c.radio == 1071 ? "%" : "px"));
            EXPECT_EQ(dialog.height, c.height + "px");
        }
    }
}

TEST(InsertScript, StartsOnJScriptAndGivesBackTheScriptAndLanguage)
{
    host_fixture f;
    // The dialog opens with JScript checked and the preset script shown. The two language buttons
    // exclude each other, and the choice comes back as language, 1 for VBScript and 0 for JScript,
    // with the edit's text in script.
    CInsertScriptDlg dialog(program_templates(), f.host);
    dialog.script = "Insert your script here:";
    f.host.expect_dialog(CInsertScriptDlg::template_id, [](DialogDriver& d) {
        EXPECT_TRUE(d.current().IsDlgButtonChecked(CInsertScriptDlg::IDC_JSCRIPT));
        EXPECT_FALSE(d.current().IsDlgButtonChecked(CInsertScriptDlg::IDC_VBSCRIPT));
        EXPECT_EQ(d.current().GetDlgItemText(CInsertScriptDlg::IDC_SCRIPT), "Insert your script here:");
        d.click(CInsertScriptDlg::IDC_VBSCRIPT);
        EXPECT_FALSE(d.current().IsDlgButtonChecked(CInsertScriptDlg::IDC_JSCRIPT));
        d.ok();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.language, 1);
    EXPECT_EQ(dialog.script, "Insert your script here:");

    CInsertScriptDlg again(program_templates(), f.host);
    f.host.expect_dialog(CInsertScriptDlg::template_id, [](DialogDriver& d) {
        d.click(CInsertScriptDlg::IDC_VBSCRIPT);
        d.click(CInsertScriptDlg::IDC_JSCRIPT);
        d.type(CInsertScriptDlg::IDC_SCRIPT, "alert(1)");
        d.ok();
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.language, 0);
    EXPECT_EQ(again.script, "alert(1)");
}

}
}
