// What the dialog layer offers the program's own drawn controls: owner-drawn items, the
// subclass hook with reflected notifications, hover and capture, open lists, runtime text
// limits, the dialog's own tool tips, the colour dialog and toolbar customisation.
#include "platform/ui/control_bars.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/tests/dialog_fixture.h"
#include "platform/ui/toolbar_customize.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::ui;
namespace gfx = platform::gfx;
using platform::ui::testing::DialogDriver;
using platform::ui::testing::host_fixture;

namespace {

// Every test here builds its dialogs from the shared test template set.
const DialogTemplates& templates() { return platform::ui::testing::test_templates(); }

// Dialog 300 with a recording subclass on its "More..." button and on its colour combo, and
// a tip of its own for the plain text while asked for.
class hooked_dialog final : public Dialog {
public:
    explicit hooked_dialog(UiHost& host) : Dialog(templates().get(300), host) { }
    bool OnInitDialog() override
    {
        // The base must succeed first, so the controls exist before the hooks are attached to
        // them.
        if (!Dialog::OnInitDialog())
            return false;
        for (int id : {307, 309}) {
            // Every message to the control is recorded. A returned value answers in place of the
            // control, and nullopt passes the message on to the control.
            item(id).subclass = [this, id](std::uint32_t message, std::uintptr_t wparam, std::intptr_t) -> std::optional<std::intptr_t> {
                heard.push_back({id, message, wparam});
                // Taking the 'K' key here means the dialog never sees it.
                if (message == WM_KEYDOWN && wparam == 'K')
                    return 0;
                // The hook answers 42 whatever the button's real check state is.
                if (message == BM_GETCHECK)
                    return 42;
                return std::nullopt;
            };
        }
        return true;
    }
    // Control 313 gets the dialog's own text. For other controls, nullopt lets the template's tip
    // show.
    std::optional<std::string> OnToolTipNeedText(int control) override
    {
        if (control == 313)
            return std::string("the dialog's own tip");
        return std::nullopt;
    }
    void OnCommand(int control, int code) override
    {
        // The command is recorded and then forwarded, so the base's default handling still runs.
        commands.emplace_back(control, code);
        Dialog::OnCommand(control, code);
    }
    struct heard_message {
        int control;
        std::uint32_t message;
        std::uintptr_t wparam;
        // The defaulted comparison lets whole vectors of heard messages be compared in one
        // expectation.
        bool operator==(const heard_message&) const = default;
    };
    std::vector<heard_message> heard;
    std::vector<std::pair<int, int>> commands;
};

TEST(DrawnControls, OwnerDrawIsATemplateOptionOfCombosListsAndButtons)
{
    // The second argument names the source in error messages, as in "t:2:" below.
    auto parsed = DialogTemplates::parse("dialog 1 \"x\"\ncombo 2 ownerdraw\nlist 3 ownerdraw\nbutton 4 \"b\" ownerdraw\nend\n", "t");
    for (const auto& control : parsed.get(1).controls)
        EXPECT_TRUE(control.owner_draw) << control.id;
    // An owner-drawn edit must throw, and the message must give the source name and line.
    try {
        DialogTemplates::parse("dialog 1 \"x\"\nedit 2 ownerdraw\nend\n", "t");
        ADD_FAILURE() << "an owner-drawn edit was accepted";
    } catch (const dialog_template_error& e) {
        EXPECT_NE(std::string(e.what()).find("t:2: ownerdraw is for combo, list and button"), std::string::npos) << e.what();
    }
}

TEST(DrawnControls, ASubclassHearsItsControlFirst)
{
    host_fixture f;
    hooked_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    DialogDriver driver(dialog);
    // Its own notifications come back to it before the dialog hears them.
    driver.select(307, "Blue");
    ASSERT_FALSE(dialog.heard.empty());
    // The reflected command packs the control id in the low word and the notification in the high
    // word: 307 | (CBN_SELENDOK << 16).
    EXPECT_EQ(dialog.heard.back(), (hooked_dialog::heard_message {307, OCM_COMMAND, 307u | (CBN_SELENDOK << 16)}));
    EXPECT_EQ(dialog.commands.back(), (std::pair<int, int> {307, CBN_SELENDOK}));
    // Its answer stands for the control's; without one the control answers.
    EXPECT_EQ(dialog.SendDlgItemMessage(309, BM_GETCHECK), 42);
    // Setting the check to 0 leaves no paint pending, but setting it to 1 does. ValidateItem
    // returns true once while paint is pending, then false after clearing it.
    dialog.ValidateItem(304);
    dialog.SendDlgItemMessage(304, BM_SETCHECK, 0);
    EXPECT_FALSE(dialog.item(304).paint_pending);
    dialog.SendDlgItemMessage(304, BM_SETCHECK, 1);
    EXPECT_EQ(dialog.SendDlgItemMessage(304, BM_GETCHECK), 1);
    EXPECT_TRUE(dialog.ValidateItem(304));
    EXPECT_FALSE(dialog.ValidateItem(304));
    // The focus moving from one to the other: the one losing it hears so, then the other.
    dialog.heard.clear();
    dialog.GotoDlgCtrl(309);
    dialog.GotoDlgCtrl(309); // no move: nothing more
    // Each side hears the other's id in wparam: 307 loses focus to 309, then 309 gains it from
    // 307. The repeated move adds nothing.
    EXPECT_EQ(dialog.heard, (std::vector<hooked_dialog::heard_message> {{307, WM_KILLFOCUS, 309u}, {309, WM_SETFOCUS, 307u}}));
    // Keys reach it before the dialog: one it takes is gone; Escape it leaves cancels.
    driver.key(309, 'K');
    EXPECT_FALSE(dialog.ended());
    driver.key(309, VK_ESCAPE);
    EXPECT_EQ(dialog.end_code(), IDCANCEL);
}

TEST(DrawnControls, TheMouseGoesToTheCaptureHolderWhereverItIs)
{
    host_fixture f;
    hooked_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    DialogDriver driver(dialog);
    driver.point_at(309);
    EXPECT_EQ(dialog.hot_item(), 309);
    // While 309 holds the capture, it receives every mouse move, even over 301 or outside the
    // dialog. hot_item still follows the pointer.
    dialog.SetCapture(309);
    driver.point_at(301);
    EXPECT_EQ(dialog.hot_item(), 301);
    driver.leave();
    EXPECT_EQ(dialog.hot_item(), 0);
    // Releasing the capture tells the holder with WM_CAPTURECHANGED, the last of the four expected
    // messages.
    dialog.ReleaseCapture();
    const std::vector<hooked_dialog::heard_message> expected {
        {309, WM_MOUSEMOVE, 0}, {309, WM_MOUSEMOVE, 0}, {309, WM_MOUSEMOVE, 0}, {309, WM_CAPTURECHANGED, 0}};
    EXPECT_EQ(dialog.heard, expected);
    // A disabled control hears nothing of the mouse, and nothing holds the capture now.
    dialog.heard.clear();
    // A disabled control hears no mouse messages.
    dialog.EnableItem(309, false);
    driver.point_at(309);
    EXPECT_TRUE(dialog.heard.empty());
    EXPECT_EQ(dialog.GetCapture(), 0);
}

TEST(DrawnControls, AComboOpensAndClosesItsListTellingTheDialog)
{
    host_fixture f;
    hooked_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    DialogDriver driver(dialog);
    // Opening the list sets the dropped state that CB_GETDROPPEDSTATE reports as 1.
    driver.drop_down(307);
    EXPECT_EQ(dialog.SendDlgItemMessage(307, CB_GETDROPPEDSTATE), 1);
    driver.select(307, "Red"); // picking an item closes the list
    EXPECT_FALSE(dialog.item(307).dropped);
    // The close-up is reported before the selection notifications.
    EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>> {
                                   {307, CBN_DROPDOWN}, {307, CBN_CLOSEUP}, {307, CBN_SELCHANGE}, {307, CBN_SELENDOK}}));
    // 301 is an edit and has no list to open, so the driver throws.
    EXPECT_THROW(driver.drop_down(301), platform::ui::testing::ImpossibleInteraction);
}

TEST(DrawnControls, TextLimitsSetAtRunTimeCutWhatIsTyped)
{
    host_fixture f;
    hooked_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    DialogDriver driver(dialog);
    driver.type(301, "1234567");
    // The limit of 5 from the template cuts the typed text.
    EXPECT_EQ(dialog.GetDlgItemText(301), "12345"); // the template's limit=5
    // A runtime limit replaces the template's limit, and a limit of 0 removes it, so all seven
    // characters are kept.
    dialog.SendDlgItemMessage(301, EM_LIMITTEXT, 2);
    driver.type(301, "1234567");
    EXPECT_EQ(dialog.GetDlgItemText(301), "12");
    dialog.SendDlgItemMessage(301, EM_LIMITTEXT, 0);
    driver.type(301, "1234567");
    EXPECT_EQ(dialog.GetDlgItemText(301), "1234567");
}

TEST(DrawnControls, TheDialogsOwnTipsShowOnlyWhileSwitchedOn)
{
    host_fixture f;
    hooked_dialog dialog(f.host);
    ASSERT_TRUE(dialog.create());
    DialogDriver driver(dialog);
    // Before tips are switched on, hovering shows nothing even though the dialog has an answer for
    // 313.
    EXPECT_EQ(driver.hover(313), "");
    dialog.EnableToolTips(true);
    EXPECT_EQ(driver.hover(313), "the dialog's own tip");
    dialog.item(304).tooltip = "from the template";
    EXPECT_EQ(driver.hover(304), "from the template"); // the dialog has no answer: the template's tip
}

TEST(DrawnControls, ColourDialogsTakeTheScriptedColoursInTurn)
{
    // Each "color" line takes # and six hex digits in either case, and a trailing space is
    // accepted. "red" and seven digits go to problems, and each problem names its line. For
    // example, "#12ab3C" becomes {0x12,0xAB,0x3C}.
    auto answers = parse_headless_answers("color #12ab3C\ncolor red\ncolor #1234567\ncolor #00FF00 \n");
    EXPECT_EQ(answers.colors, (std::vector<gfx::color> {{0x12, 0xAB, 0x3C}, {0, 255, 0}}));
    ASSERT_EQ(answers.problems.size(), 2u);
    EXPECT_NE(answers.problems[0].find("line 2"), std::string::npos) << answers.problems[0];

    platform::testing::test_services services;
    ::setenv("TALVERIN_HEADLESS_ANSWERS", "color #010203\n", 1);
    // The host reads the answers when it is constructed; the variable is unset straight afterwards
    // so later tests don't see it.
    HeadlessHost host(services.services.strings);
    ::unsetenv("TALVERIN_HEADLESS_ANSWERS");
    std::array<gfx::color, 16> custom {};
    ::testing::internal::CaptureStderr();
    // The first call uses the one scripted colour. The second finds none left and cancels. Both
    // results are reported on stderr.
    EXPECT_EQ(host.choose_color({9, 9, 9}, custom), (gfx::color {1, 2, 3}));
    EXPECT_EQ(host.choose_color({9, 9, 9}, custom), std::nullopt);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("colour #010203"), std::string::npos) << said;
    EXPECT_NE(said.find("colour dialog cancelled (no screen)"), std::string::npos) << said;
}

// A frame whose toolbar answers the customisation: its buttons may come and go, and the
// notifications it hears are kept.
class customised_bar final : public ToolBar {
public:
    // Records every code. For TBN_GETBUTTONINFO it describes items 0 and 1, and returns false from
    // item 2 on to end the list. TBN_QUERYDELETE is answered by allow_delete, and every other code
    // gets true.
    bool OnCustomizeNotify(NMTOOLBAR& notification) override
    {
        codes.push_back(notification.header.code);
        if (notification.header.code == TBN_GETBUTTONINFO) {
            if (notification.item >= 2)
                return false;
            notification.button.command = 100 + notification.item;
            notification.text = notification.item == 0 ? "Open" : "Save";
            return true;
        }
        return notification.header.code != TBN_QUERYDELETE || allow_delete;
    }
    // Catches the bar window's own messages, records their ids and answers 0.
    std::intptr_t WindowProc(const message& received) override
    {
        messages.push_back(received.id);
        return 0;
    }
    std::vector<int> codes;
    std::vector<std::uint32_t> messages;
    bool allow_delete = false;
};

class bar_frame final : public FrameWnd {
public:
    using FrameWnd::FrameWnd;
    customised_bar bar;
    // The command list 100, 0 puts Open and a separator on the bar, as the customisation test
    // below sees.
    ToolbarResource resource {1, 20, 22, {100, 0}};

protected:
    int OnCreate() override
    {
        // Returns 0 only when the bar is created and loaded, otherwise -1. CCS_ADJUSTABLE allows
        // the bar to be customised.
        return CreateBar(bar, AFX_IDW_TOOLBAR, CCS_ADJUSTABLE, CBRS_ALIGN_TOP, true) && bar.LoadToolBar(&resource) ? 0 : -1;
    }
};

TEST(DrawnControls, ToolbarsAreCustomisedThroughTheirOwnersAnswers)
{
    host_fixture f;
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    auto strings = platform::strings::string_table::parse("", "strings.txt");
    auto menus = MenuResources::parse("", "menus.txt");
    bar_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    // WM_CREATE is already recorded, so the bar's window sends its messages to the bar's
    // WindowProc.
    queue.send(frame.bar.window(), WM_RBUTTONUP);
    EXPECT_EQ(frame.bar.messages, (std::vector<std::uint32_t> {WM_CREATE, WM_RBUTTONUP})); // its window is the bar's

    // The program's own templates hold the customisation dialog.
    const auto program = DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    f.host.expect_dialog(IDD_CUSTOMIZE_TOOLBAR, [&](DialogDriver& d) {
        auto& dialog = d.current();
        // Available lists a separator and Save, but not Open, which is already on the bar.
        EXPECT_EQ(dialog.item(IDC_AVAILABLE_BUTTONS).items, (std::vector<std::string> {"Separator", "Save"}));
        EXPECT_EQ(dialog.item(IDC_CURRENT_BUTTONS).items, (std::vector<std::string> {"Open", "Separator"}));
        d.select(IDC_CURRENT_BUTTONS, "Open");
        // The owner's TBN_QUERYDELETE answer is false, so the button stays.
        d.click(IDC_REMOVE_BUTTON); // the owner says no
        EXPECT_EQ(frame.bar.button_count(), 2);
        frame.bar.allow_delete = true;
        d.click(IDC_REMOVE_BUTTON);
        EXPECT_EQ(frame.bar.button_count(), 1);
        d.select(IDC_AVAILABLE_BUTTONS, "Separator");
        // With nothing chosen in the current list, the separator goes at the end, as index 1 after
        // the removal.
        d.click(IDC_ADD_BUTTON); // no button chosen on the bar: at the end
        EXPECT_EQ(frame.bar.button_count(), 2);
        EXPECT_EQ(frame.bar.button(1).style & TBSTYLE_SEP, TBSTYLE_SEP);
        d.cancel();
    });
    CustomizeToolBar(frame.bar, f.host, program);
    // One change notice for the removal and one for the addition. Two delete queries: the refused
    // one and the allowed one.
    EXPECT_EQ(std::count(frame.bar.codes.begin(), frame.bar.codes.end(), TBN_TOOLBARCHANGE), 2);
    EXPECT_EQ(std::count(frame.bar.codes.begin(), frame.bar.codes.end(), TBN_QUERYDELETE), 2);

    // Index 2 with two buttons, and index -1, are both refused.
    EXPECT_FALSE(frame.bar.DeleteButton(2));
    EXPECT_FALSE(frame.bar.DeleteButton(-1));
    ToolBar::Button seven;
    seven.command = 7;
    ToolBar::Button eight;
    eight.command = 8;
    // Added buttons go to the end in order, so command 8 ends up at index 3.
    frame.bar.AddButtons({seven, eight});
    EXPECT_EQ(frame.bar.button_count(), 4);
    EXPECT_EQ(frame.bar.button(3).command, 8);
}

TEST(DrawnControls, AHostWithoutAColourDialogCancelsItAndSaysSo)
{
    host_fixture f;
    std::array<gfx::color, 16> custom {};
    // Calls the base implementation directly, skipping the fixture's override: it cancels and
    // writes one trace line. Grabbing the screen also gives nothing.
    EXPECT_EQ(static_cast<UiHost&>(f.host).UiHost::choose_color({}, custom), std::nullopt);
    EXPECT_EQ(f.traced, std::vector<std::string> {"UiHost::choose_color() - this host has no colour dialog; cancelled\n"});
    EXPECT_EQ(static_cast<UiHost&>(f.host).grab_screen({0, 0, 10, 10}), std::nullopt);
}

}
