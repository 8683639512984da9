/*
 * Drives dialogs, property sheets and the file dialog as a user would, and checks what the dialog
 * code sees. Most tests register an expect_dialog script on host_fixture's ScriptedHost before
 * calling DoModal. The host runs that script when the dialog runs modally, handing it a
 * DialogDriver whose actions raise the notices a user's would, and which throws
 * ImpossibleInteraction for anything no user could do. Nested dialogs, message boxes and file
 * choices are expected in the order they come, each registered just before the action that raises
 * it. Other tests call create() and then the user_ and programmatic setters directly, or parse
 * templates and check their errors and fields.
 */
#include "platform/ui/headless_answers.h"
#include "platform/ui/messages.h"
#include "platform/ui/tests/dialog_fixture.h"

#include <gtest/gtest.h>

using namespace platform::ui;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::host_fixture;
using platform::ui::testing::ImpossibleInteraction;
using platform::ui::testing::ScriptedHost;

namespace {

// Every dialog id used below without a local template comes from these shared test templates.
const DialogTemplates& templates() { return platform::ui::testing::test_templates(); }

// One OnCommand call as copies_dialog records it; the defaulted == lets whole vectors of notices
// be compared.
struct notice {
    int control;
    int code;
    bool checked; // the control's check state when told
    bool operator==(const notice&) const = default;
};

class copies_dialog final : public Dialog {
public:
    copies_dialog(UiHost& host) : Dialog(templates().get(300), host) { }

    int copies = 1;
    std::string colour = "Green";
    int level = 0;
    std::vector<notice> notices;
    std::vector<std::string> traced;

    void DoDataExchange(DataExchange& exchange) override
    {
        // text converts the edit's text to and from copies, and int_range then checks the number.
        // Each failure shows one of the messages the next test expects.
        exchange.text(301, copies);
        exchange.int_range(copies, 1, 32767);
        exchange.combo_string(307, colour);
        exchange.radio(305, level);
    }
    void OnCommand(int control, int code) override
    {
        // The check state is read as the notice arrives, which shows whether a button changed
        // before or after its click was told. has_item keeps ids that have no control from being
        // looked up.
        notices.push_back({control, code, has_item(control) && item(control).checked});
        Dialog::OnCommand(control, code);
    }
};

}

TEST(Dialog, NotifiesAsThePlatformDoes)
{
    host_fixture f;
    copies_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    dialog.notices.clear();

    dialog.SetDlgItemText(301, "123456789"); // programmatic: no limit, two notices
    EXPECT_EQ(dialog.GetDlgItemText(301), "123456789");
    dialog.SetDlgItemText(313, "static text");
    dialog.CheckDlgButton(304, true);
    dialog.set_cur_sel(307, 2);
    // Only the edit's change made from code is told. Setting a static's text, ticking a box or
    // choosing a combo item from code sends nothing.
    EXPECT_EQ(dialog.notices, (std::vector<notice> {{301, EN_UPDATE, false}, {301, EN_CHANGE, false}}));

    dialog.notices.clear();
    dialog.CheckDlgButton(305, true);
    dialog.user_click(306);           // group unchecked first, then the click is told
    dialog.user_type(301, "123456789");
    dialog.user_select(307, 0);
    // 304 was ticked from code above, so the user's click unticks it before BN_CLICKED is told,
    // and the notice records false.
    dialog.user_click(304);
    EXPECT_EQ(dialog.notices, (std::vector<notice> {{306, BN_CLICKED, true}, {301, EN_UPDATE, false},
                                  {301, EN_CHANGE, false}, {307, CBN_SELCHANGE, false}, {307, CBN_SELENDOK, false},
                                  {304, BN_CLICKED, false}}));
    EXPECT_FALSE(dialog.IsDlgButtonChecked(305));
    EXPECT_FALSE(dialog.IsDlgButtonChecked(312));
    EXPECT_EQ(dialog.GetDlgItemText(301), "12345"); // typing keeps to the limit
    EXPECT_FALSE(dialog.IsDlgButtonChecked(304));
    // The limit counts characters, and none is cut in two.
    dialog.user_type(301, "\xC3\xA4\xE2\x82\xAC\xE6\x97\xA5" "abcd");
    EXPECT_EQ(dialog.GetDlgItemText(301), "\xC3\xA4\xE2\x82\xAC\xE6\x97\xA5" "ab");
}

TEST(Dialog, ExchangeFailuresTellTheUserFocusTheFieldAndKeepTheDialogOpen)
{
    struct failure_case {
        std::string typed;
        std::string message;
    };
    const failure_case cases[] = {
        {"12x", "Please enter an integer."},
        {"", "Please enter an integer."},
        {"-", "Please enter an integer."},
        {"99999999999", "Please enter an integer between 1 and 32767."}, // typed up to the limit: 99999
        {"0", "Please enter an integer between 1 and 32767."},
        {"32768", "Please enter an integer between 1 and 32767."},
    };
    // Each case uses a fresh fixture, so the expected steps and the trace start empty. The
    // over-long number is cut by typing to 99999, which is then out of range rather than not an
    // integer.
    for (const auto& c : cases) {
        host_fixture f;
        copies_dialog dialog(f.host);
        f.host.expect_dialog(300, [&](DialogDriver& driver) {
            driver.type(301, c.typed);
            driver.click(305);
            // Expected before ok() because the message box comes up during it, from the failing
            // exchange out.
            f.host.expect_message(c.message, MB_OK | MB_ICONEXCLAMATION, IDOK);
            driver.ok();
            EXPECT_FALSE(dialog.ended()) << c.typed;
            // After a failure the dialog stays open, with the focus on the failing field and its
            // whole text selected, ready to be typed over.
            EXPECT_EQ(dialog.focus(), 301);
            EXPECT_EQ(dialog.item(301).selection_start, 0u);
            EXPECT_EQ(dialog.item(301).selection_end, dialog.GetDlgItemText(301).size());
            // Blanks around the number are accepted, so " 42 " gives copies 42 on the second OK.
            driver.type(301, " 42 ");
            driver.ok();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << c.typed;
        EXPECT_EQ(dialog.copies, 42);
        EXPECT_EQ(dialog.level, 0);
        // Only the refused OK leaves a trace line; the second OK, which succeeds, adds none.
        EXPECT_EQ(f.traced, std::vector<std::string> {"UpdateData failed during dialog termination.\n"});
    }
}

TEST(Dialog, ExchangeInFailureEndsTheDialogWithMinusOne)
{
    class broken final : public Dialog {
    public:
        broken(UiHost& host) : Dialog(templates().get(320), host) { }
        // Failing only when exchanging in makes the first exchange, done as the dialog starts,
        // fail. DoModal then returns -1, and the script, which would report a failure, is never
        // run.
        void DoDataExchange(DataExchange& exchange) override
        {
            std::string note;
            exchange.text(321, note);
            if (!exchange.saving())
                exchange.Fail();
        }
    };
    host_fixture f;
    broken dialog(f.host);
    f.host.expect_dialog(320, [](DialogDriver&) { ADD_FAILURE() << "a dialog that failed to start was driven"; });
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(Dialog, ImpossibleInteractionsAreRefused)
{
    host_fixture f;
    copies_dialog dialog(f.host);
    f.host.expect_dialog(300, [&](DialogDriver& driver) {
        EXPECT_THROW(driver.click(310), ImpossibleInteraction);    // hidden
        EXPECT_THROW(driver.click(311), ImpossibleInteraction);    // disabled
        EXPECT_THROW(driver.click(999), ImpossibleInteraction);    // missing
        EXPECT_THROW(driver.select(307, "Purple"), ImpossibleInteraction);
        EXPECT_THROW(driver.type(307, "Red"), ImpossibleInteraction); // a list combo takes no typing
        EXPECT_THROW(driver.type(313, "x"), ImpossibleInteraction);
        // A plain dialog has no pages, so switching page is refused.
        EXPECT_THROW(driver.switch_page(1), ImpossibleInteraction);
        // With OK disabled, ok() is refused but Cancel still ends the dialog; after that every
        // action is refused, Cancel included.
        dialog.EnableItem(IDOK, false);
        EXPECT_THROW(driver.ok(), ImpossibleInteraction);
        driver.cancel();
        EXPECT_THROW(driver.click(304), ImpossibleInteraction);    // ended
        EXPECT_THROW(driver.cancel(), ImpossibleInteraction);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.copies, 1); // Cancel exchanges nothing out
}

namespace {

// A page that records what the sheet did to it.
class recording_page : public PropertyPage {
public:
    recording_page(int id, UiHost& host, std::vector<std::string>& log) : PropertyPage(templates().get(id), host), log_(log) { }
    // Logs each exchange with its direction before the page's own fields, so the sheet tests can
    // check when each page exchanges in and out.
    void DoDataExchange(DataExchange& exchange) override
    {
        log_.push_back(std::to_string(id()) + (exchange.saving() ? " out" : " in"));
        exchange_page(exchange);
    }
    bool OnSetActive() override
    {
        log_.push_back(std::to_string(id()) + " active");
        return true;
    }
    void OnOK() override { log_.push_back(std::to_string(id()) + " OnOK"); }
    virtual void exchange_page(DataExchange&) { }

protected:
    std::vector<std::string>& log_;
};

class general_page final : public recording_page {
public:
    using recording_page::recording_page;
    std::string transport = "HTTP";
    std::string password;
    void exchange_page(DataExchange& exchange) override
    {
        exchange.combo_string(402, transport);
        exchange.text(403, password);
    }
};

class numbers_page final : public recording_page {
public:
    using recording_page::recording_page;
    int delay = 5;
    void exchange_page(DataExchange& exchange) override
    {
        exchange.text(412, delay);
        exchange.int_range(delay, 1, 32767);
    }
};

class more_dialog final : public Dialog {
public:
    more_dialog(UiHost& host) : Dialog(templates().get(320), host) { }
    std::string note;
    void DoDataExchange(DataExchange& exchange) override { exchange.text(321, note); }
};

class options_page final : public recording_page {
public:
    using recording_page::recording_page;
    int schedule = 0;
    std::string folder;
    std::string note;
    void exchange_page(DataExchange& exchange) override { exchange.radio(422, schedule); }
    // Only clicks are handled, and the base OnCommand is not called. 424 asks the host for a file
    // and keeps the chosen path both in folder and in 426. 425 runs a nested more_dialog, taking
    // its note on OK and showing a message box otherwise.
    void OnCommand(int control, int code) override
    {
        if (code != BN_CLICKED)
            return;
        if (control == 424) {
            if (auto chosen = host().open_file({"Choose a folder", "", ""}))
                SetDlgItemText(426, folder = chosen->path);
        } else if (control == 425) {
            more_dialog more(host());
            if (more.DoModal() == IDOK)
                note = more.note;
            else
                host().message_box("Nothing changed.", MB_OK | MB_ICONINFORMATION);
        }
    }
};

// log comes before the pages because each page holds a reference to it, and members are built in
// declaration order. The pages are added to the sheet in the constructor body, after every member
// exists.
struct sheet_fixture : host_fixture {
    std::vector<std::string> log;
    general_page general {401, host, log};
    numbers_page numbers {411, host, log};
    options_page options {421, host, log};
    PropertySheet sheet {400, "Customize", host};
    sheet_fixture()
    {
        sheet.AddPage(general);
        sheet.AddPage(numbers);
        sheet.AddPage(options);
    }
};

}

TEST(PropertySheet, DrivenThroughItsPagesLikeAUser)
{
    sheet_fixture f;
    f.host.expect_dialog(400, [&](DialogDriver& driver) {
        driver.select(402, "SMTP");
        // Typing stops at the field's limit, so the password kept is the first 16 characters.
        driver.type(403, "a-very-long-secret-word");
        driver.f1();
        driver.switch_page(1);
        driver.spin(413, 3);
        EXPECT_EQ(driver.current().GetDlgItemText(412), "8"); // from the 5 its field shows
        driver.switch_page(2);
        // Clicking 423 gives schedule 1 once the sheet exchanges the page out.
        driver.click(423);
        // Registered just before the click that raises it, because the host plays expected steps
        // strictly in order.
        f.host.expect_open_file(std::string("/home/u/outbox"));
        driver.click(424);
        f.host.expect_dialog(320, [](DialogDriver& nested) {
            nested.type(321, "nested note");
            nested.ok();
        });
        driver.click(425);
        f.host.expect_dialog(320, [](DialogDriver& nested) { nested.cancel(); });
        f.host.expect_message("Nothing changed.", MB_OK | MB_ICONINFORMATION, IDOK);
        // This time the nested dialog is cancelled, so the page shows the message box expected
        // above instead of taking a note.
        driver.click(425);
        driver.f1();
        driver.ok();
    });
    EXPECT_EQ(f.sheet.DoModal(), IDOK);
    EXPECT_EQ(f.general.transport, "SMTP");
    EXPECT_EQ(f.general.password, "a-very-long-secr"); // typing keeps to the limit
    EXPECT_TRUE(f.general.item(403).declared.password);
    EXPECT_EQ(f.numbers.delay, 8);
    EXPECT_EQ(f.options.schedule, 1);
    EXPECT_EQ(f.options.folder, "/home/u/outbox");
    EXPECT_EQ(f.options.GetDlgItemText(426), "/home/u/outbox");
    EXPECT_EQ(f.options.note, "nested note");
    // The two F1 presses are recorded with the help context of the page active at each, the first
    // and the third.
    EXPECT_EQ(f.host.help_requests, (std::vector<int> {4010, 4210}));
}

TEST(PropertySheet, PagesAreMadeOnFirstVisitAndOnlyVisitedPagesGetOK)
{
    sheet_fixture f;
    f.host.expect_dialog(400, [&](DialogDriver& driver) {
        driver.switch_page(2);
        driver.switch_page(0); // re-activation exchanges in again
        driver.ok();
    });
    EXPECT_EQ(f.sheet.DoModal(), IDOK);
    // Each page is made and exchanged in on its first visit, then made active; leaving it
    // exchanges it out, and coming back exchanges it in again. OK exchanges out only the active
    // page, then calls OnOK on each visited page in order. The numbers page, never visited, is
    // never created.
    EXPECT_EQ(f.log, (std::vector<std::string> {"401 in", "401 active", "401 out", "421 in", "421 active", "421 out",
                         "401 in", "401 active", "401 out", "401 OnOK", "421 OnOK"}));
    EXPECT_FALSE(f.numbers.created());
}

TEST(PropertySheet, ARefusingPageBlocksSwitchAndOKAndCancelTouchesNothing)
{
    sheet_fixture f;
    f.host.expect_dialog(400, [&](DialogDriver& driver) {
        // The page holding 0 refuses to be left. Switching fails its range check with the message
        // and stays on page 1, and OK fails the same way without ending the sheet.
        driver.switch_page(1);
        driver.type(412, "0");
        f.host.expect_message("Please enter an integer between 1 and 32767.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        driver.switch_page(2);
        EXPECT_EQ(f.sheet.active_index(), 1);
        f.host.expect_message("Please enter an integer between 1 and 32767.", MB_OK | MB_ICONEXCLAMATION, IDOK);
        driver.ok();
        EXPECT_FALSE(f.sheet.ended());
        f.log.clear();
        driver.cancel();
    });
    EXPECT_EQ(f.sheet.DoModal(), IDCANCEL);
    // Cancel neither exchanges out nor calls OnOK on any page, so the cleared log stays empty.
    EXPECT_TRUE(f.log.empty());
    EXPECT_FALSE(f.options.created());
}

TEST(DialogTemplates, ReportsTheLineOfABrokenTemplate)
{
    // Each broken source is paired with the place its error must name: "t" and the line, or the
    // missing end. Among them are a duplicate id, a column without a numeric width, an at= that is
    // not four numbers or has a negative third, a size without a height, a font without points,
    // and flags on kinds that do not take them.
    const std::pair<const char*, const char*> broken[] = {
        {"dialog 1 \"x\"\nedit two\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nwidget 3\nend\n", "t:2:"},
        {"edit 3\n", "t:1:"},
        {"dialog 1 \"x\"\nedit 3 range=5\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nedit 3\nedit 3\nend\n", "t:3:"},
        {"dialog 1 \"x\n", "t:1:"},
        {"dialog 1 \"x\"\n", "no \"end\""},
        {"dialog 1 \"x\"\nlistview 3 columns=\"A|B:5\"\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nlistview 3 columns=\"A:wide\"\nend\n", "t:2:"},
        {"dialog 1 \"x\" size=10\nend\n", "t:1:"},
        {"dialog 1 \"x\" font=\"Sans\"\nend\n", "t:1:"},
        {"dialog 1 \"x\"\nedit 3 at=1,2,3\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nedit 3 at=1,2,-3,4\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nedit 3 default\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nlist 3 smallicons\nend\n", "t:2:"},
        {"dialog 1 \"x\"\nedit 3 noprefix\nend\n", "t:2:"},
    };
    for (const auto& [text, where] : broken) {
        try {
            DialogTemplates::parse(text, "t");
            ADD_FAILURE() << text;
        } catch (const dialog_template_error& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
    // CRLF line ends are accepted. range= gives the low and high ends, and tip= and help= are kept
    // as numbers on the dialog or control.
    auto parsed = DialogTemplates::parse(
        "dialog 7 \"Seven\" help=70\r\nupdown 8 range=-5..5 buddy=9\r\nbutton 9 \"Go\" tip=61712 help=90\r\nend\r\n", "t");
    EXPECT_EQ(parsed.get(7).help_context, 70);
    EXPECT_EQ(parsed.get(7).controls[0].low, -5);
    EXPECT_EQ(parsed.get(7).controls[1].tooltip, 61712);
    EXPECT_EQ(parsed.get(7).controls[1].help_context, 90);
    // Asking for an id the text did not define throws rather than giving an empty template.
    EXPECT_THROW(parsed.get(8), dialog_template_error);

    // Places in dialog units, the dialog's size and font, group boxes and the default button.
    auto placed = DialogTemplates::parse("dialog 3 \"Placed\" size=180x68 font=\"MS Sans Serif\" 8\n"
                                         "box -1 \"Status\" at=7,7,166,40\n"
                                         "button 6 \"&Yes\" default at=-2,50,50,14\n"
                                         "end\n",
        "t");
    const auto& dialog = placed.get(3);
    EXPECT_EQ(dialog.width, 180);
    EXPECT_EQ(dialog.height, 68);
    EXPECT_EQ(dialog.font_face, "MS Sans Serif");
    EXPECT_EQ(dialog.font_points, 8);
    EXPECT_EQ(dialog.controls[0].kind, ControlKind::group_box);
    // The first number of at= may be negative, as -2 shows here, while a negative third is refused
    // above. A control written without at= has no place at all.
    EXPECT_EQ(dialog.controls[0].at, (unit_rect {7, 7, 166, 40}));
    EXPECT_TRUE(dialog.controls[1].default_button);
    EXPECT_EQ(dialog.controls[1].at, (unit_rect {-2, 50, 50, 14}));
    EXPECT_FALSE(parsed.get(7).controls[0].at);

    // columns= lists title:width pairs split by |, and time makes a date_time control pick a time
    // of day.
    auto lists = DialogTemplates::parse("dialog 1 \"x\"\nlistview 2 columns=\"Pull File:120|Type:150\" multi\n"
                                        "list 3 multi sorted\ndatetime 4 time\nend\n", "t");
    const auto& controls = lists.get(1).controls;
    ASSERT_EQ(controls[0].columns.size(), 2u);
    EXPECT_EQ(controls[0].columns[0].title, "Pull File");
    EXPECT_EQ(controls[0].columns[1].width, 150);
    EXPECT_TRUE(controls[0].multi);
    EXPECT_TRUE(controls[1].multi && controls[1].sorted);
    EXPECT_EQ(controls[2].kind, ControlKind::date_time);
    EXPECT_TRUE(controls[2].time_of_day);
}

TEST(Dialog, SmallIconListViewShowsEachItemsPictureAndMarksTheItemChosenLast)
{
    const auto templates = DialogTemplates::parse("dialog 1 \"x\"\nlistview 2 columns=\":40\" smallicons\nend\n", "t");
    EXPECT_TRUE(templates.get(1).controls[0].small_icons);
    host_fixture fixture;
    Dialog dialog(templates.get(1), fixture.host);
    fixture.host.expect_dialog(1, [&](DialogDriver& d) {
        auto& list = d.current().item(2);
        list.rows = {0, 1, 2, 3};
        // Three pictures; the row of value 3 asks for a fourth, which the list does not have.
        list.small_images = std::make_shared<const ImageList>(platform::gfx::bitmap::blank(9, 3), 3);
        list.image_of = [](std::size_t value) { return static_cast<int>(value); };
        EXPECT_EQ(list.row_image(2), 2);
        EXPECT_EQ(list.row_image(3), -1);
        EXPECT_EQ(list.selection_mark, -1) << "before any selection";
        d.current().set_selected_items(2, {1});
        EXPECT_EQ(list.selection_mark, -1) << "only the user's choice marks an item";
        d.select_items(2, {2});
        EXPECT_EQ(list.selection_mark, 2);
        d.select_items(2, {});
        EXPECT_EQ(list.selection_mark, 2) << "a click beside the items keeps the mark";
        // Index 4 is past the four rows, so no user could select it.
        EXPECT_THROW(d.select_items(2, {4}), ImpossibleInteraction);
        // The description of an unanswered dialog lists the list's rows on its second line, with
        // the picture of each row that has one.
        const auto said = describe_unanswered_dialog(d.current());
        ASSERT_GE(said.size(), 2u);
        EXPECT_NE(said[1].find("#2 \"\" picture 2, #3 \"\""), std::string::npos) << said[1];
        d.cancel();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(Dialog, SortedListsKeepSelectionsOnTheirItems)
{
    // Items are kept sorted regardless of case, so b stays before D.
    const auto templates = DialogTemplates::parse("dialog 1 \"x\"\nlist 2 multi sorted items=\"b|D\"\nend\n", "t");
    host_fixture fixture;
    Dialog dialog(templates.get(1), fixture.host);
    ASSERT_TRUE(dialog.create());
    EXPECT_EQ(dialog.item(2).items, (std::vector<std::string> {"b", "D"}));
    // The duplicate and the out-of-range 7 are dropped, and the selection comes back in ascending
    // order.
    dialog.set_selected_items(2, {1, 0, 1, 7});
    EXPECT_EQ(dialog.selected_items(2), (std::vector<int> {0, 1}));
    // add_string answers where the item landed: C between b and D, then a at the front.
    EXPECT_EQ(dialog.add_string(2, "C"), 1);
    EXPECT_EQ(dialog.add_string(2, "a"), 0);
    EXPECT_EQ(dialog.item(2).items, (std::vector<std::string> {"a", "b", "C", "D"}));
    // Selections stay on their items: b moved from 0 to 1, and D from 1 to 3.
    EXPECT_EQ(dialog.selected_items(2), (std::vector<int> {1, 3}));
    // The exact search ignores case but not a trailing blank.
    EXPECT_EQ(dialog.find_string_exact(2, "c"), 2);
    EXPECT_EQ(dialog.find_string_exact(2, "c "), -1);
    dialog.delete_string(2, 1);
    // Deleting b leaves only D selected, now at index 2.
    EXPECT_EQ(dialog.selected_items(2), (std::vector<int> {2}));
}

// An up-down counter steps from the number its buddy shows, as the platform's does: a field
// set to 2 by the dialog steps down to 1, not from the counter's own stale position.
TEST(Dialog, ACounterStepsFromTheNumberItsBuddyShows)
{
    const auto templates = DialogTemplates::parse("dialog 1 \"x\"\nedit 2\nupdown 3 range=0..100 buddy=2\nend\n", "t");
    host_fixture fixture;
    Dialog dialog(templates.get(1), fixture.host);
    ASSERT_TRUE(dialog.create());
    // Set from code, the buddy's 2 is what the counter reads, and a step down writes 1 back into
    // the buddy.
    dialog.SetDlgItemText(2, "2");
    EXPECT_EQ(dialog.counter_position(3), 2);
    dialog.user_spin(3, -1);
    EXPECT_EQ(dialog.item(2).text, "1");
    dialog.user_type(2, "150");
    EXPECT_EQ(dialog.counter_position(3), 100) << "kept inside the range";
    dialog.user_spin(3, -1);
    EXPECT_EQ(dialog.item(2).text, "99");
    dialog.user_type(2, "many");
    EXPECT_EQ(dialog.counter_position(3), 99) << "not a number: the counter's own position";
    dialog.user_spin(3, 1);
    EXPECT_EQ(dialog.item(2).text, "100");
}

TEST(FileDialog, PanelAndNameCheckAreDrivenAsTheUserWould)
{
    host_fixture f;
    const auto templates_with_tip = DialogTemplates::parse(
        "dialog 50 \"\"\ncheck 51 \"&Both\"\nbutton 52 \"Ski&p\" tip=61712 help=520\nend\n", "t");
    struct skip_panel final : Dialog {
        using Dialog::Dialog;
        void OnCommand(int control, int code) override
        {
            if (control == 52 && code == BN_CLICKED)
                EndDialog(IDOK);
        }
    };
    // The panel ends itself with IDOK when Skip is clicked, which the host reports as a skipped
    // choice.
    skip_panel panel(templates_with_tip.get(50), f.host);
    std::vector<std::string> checked;
    OpenFileRequest request {"Save As", "Page|*.htm||", ""};
    request.save = true;
    request.filter_index = 1;
    request.panel = &panel;
    // keep_open is the name check: it answers true for /a.htm, which keeps the dialog open and
    // refuses that name, so the script's next name is tried.
    request.keep_open = [&](const std::string& path) {
        checked.push_back(path);
        return path == "/a.htm";
    };

    ScriptedHost::FileDialogScript named;
    named.panel = [](DialogDriver& d) {
        d.click(51);
        EXPECT_EQ(d.hover(52), "Please enter an integer.");
        // F1 on a control in the panel asks for popup help with that control's help context, 520.
        d.f1(52);
    };
    named.names = {"/a.htm", "/b.htm"};
    named.filter_index = 2;
    f.host.expect_file_dialog(named);
    auto choice = f.host.open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, "/b.htm");
    // The filter the script picked replaces the 1 set in the request.
    EXPECT_EQ(choice->filter_index, 2);
    EXPECT_FALSE(choice->skipped);
    EXPECT_TRUE(panel.IsDlgButtonChecked(51));
    EXPECT_EQ(checked, (std::vector<std::string> {"/a.htm", "/b.htm"}));
    EXPECT_EQ(f.host.popup_help_requests, std::vector<int> {520});

    ScriptedHost::FileDialogScript skipped;
    // Clicking Skip ends the panel before any name is confirmed, so keep_open is not called again
    // and the path stays empty.
    skipped.panel = [](DialogDriver& d) { d.click(52); };
    skipped.names = {"/never.htm"};
    f.host.expect_file_dialog(skipped);
    choice = f.host.open_file(request);
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->skipped);
    EXPECT_EQ(choice->path, "");
    EXPECT_EQ(checked.size(), 2u);

    // Every name refused: the dialog ends cancelled.
    ScriptedHost::FileDialogScript refused;
    refused.names = {"/a.htm"};
    f.host.expect_file_dialog(refused);
    // Without a panel only the names are played. /a.htm is refused and no name is left, so
    // open_file answers nothing.
    request.panel = nullptr;
    EXPECT_FALSE(f.host.open_file(request));
}
