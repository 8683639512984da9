/*
 * Tests a forwarding toolbar's customisation answers, its right-click Customize dialog and how it
 * passes on its controls' commands, plus a wizard tooltip's placement and painting. toolbar_frame
 * builds the bar in OnCreate from a fixed button list and records every WM_NOTIFY it receives.
 * toolbar_fixture wires that frame to a manual-clock queue, parsed string and menu tables, and the
 * scripted host from host_fixture. Each test calls load() before touching the bar. commands()
 * reads the bar's current order back as command ids, with 0 for the separator, so layouts compare
 * as plain lists.
 */
#include "widget_fixture.h"

#include "platform/strings/string_table.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/toolbar_customize.h"
#include "widgets/forwarding_toolbar.h"
#include "widgets/wizard_tooltip.h"

namespace widgets::testing {
namespace {

using namespace platform::ui;
using platform::ui::testing::DialogDriver;

// Parsed once, on the first call, through the function-local static; every frame's bar then shares
// the same templates.
const DialogTemplates& program_templates()
{
    static const auto loaded = DialogTemplates::load(platform::testing::share_folder() + "/talverin/dialogs.txt");
    return loaded;
}

// A frame carrying a forwarding toolbar of three buttons, a separator between the second
// and the third; it keeps the notifications it gets.
class toolbar_frame final : public FrameWnd {
public:
    toolbar_frame(MessageQueue& queue, const platform::strings::string_table& strings, const MenuResources& menus, UiHost& host)
        : FrameWnd(queue, strings, menus), bar(*this, host, program_templates())
    {
    }
    CForwardingToolBar bar;
    // OnCreate reads this when the frame is created, so a test that wants another style must set
    // it before load().
    unsigned bar_style = CCS_ADJUSTABLE;
    // The 0 in the list is the separator; 100 to 102 match the fixture's string entries, which
    // give each button its name.
    ToolbarResource resource {1, 20, 22, {100, 101, 0, 102}};
    struct notification {
        window_id from;
        int id;
        int code;
    };
    std::vector<notification> notified;

protected:
    // Returning -1 makes frame creation fail when the bar can't be created or loaded.
    // SaveDefaultButtons must follow LoadToolBar so the saved defaults are the loaded set;
    // TBN_RESET and the dialog's reset later restore {100, 101, 0, 102} from them.
    int OnCreate() override
    {
        if (!CreateBar(bar, AFX_IDW_TOOLBAR, bar_style, CBRS_ALIGN_TOP, true) || !bar.LoadToolBar(&resource))
            return -1;
        bar.SaveDefaultButtons();
        return 0;
    }
    // The lparam of WM_NOTIFY points at the sender's NMHDR. The frame copies it and answers 0
    // without passing the message on, so tests can read every notification from `notified`.
    std::intptr_t WindowProc(const message& received) override
    {
        if (received.id == WM_NOTIFY) {
            const auto& header = *reinterpret_cast<const NMHDR*>(received.lparam);
            notified.push_back({header.from, header.id, header.code});
            return 0;
        }
        return FrameWnd::WindowProc(received);
    }
};

struct toolbar_fixture : host_fixture {
    toolbar_fixture()
    {
        frame.bar_style = CCS_ADJUSTABLE;
    }
    // Creates the frame from menu 1 of the fixture's menus, which runs OnCreate and so builds the
    // bar.
    bool load() { return frame.LoadFrame(1); }
    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const auto& button : frame.bar.buttons())
            out.push_back(button.command);
        return out;
    }
    platform::ui::testing::ManualClock clock;
    // Members are built in declaration order: the clock before the queue that uses it, and the
    // queue, strings and menus before the frame that takes them by reference. The host comes from
    // the base class and so exists first.
    MessageQueue queue {clock};
    // Each entry holds a long text, a newline, then a short name; customisation answers with the
    // short name ("Save" for 101).
    platform::strings::string_table strings = platform::strings::string_table::parse(
        "100 \"Open a file\\nOpen\"\n101 \"Save it\\nSave\"\n102 \"Print it\\nPrint\"\n", "strings.txt");
    MenuResources menus = MenuResources::parse("menu 1\n popup \"&File\"\n  item 100 \"&Open\"\n end\nend\n", "menus.txt");
    toolbar_frame frame {queue, strings, menus, host};
};

// Item indexes the saved default buttons, so item 1 is 101 and item 3 is 102, with the separator
// at 2. Items 4 and -1 fall outside the four and get false. A capacity of 3 cuts "Open" to "Op".
TEST(ForwardingToolBar, AnswersTheCustomisationFromItsDefaultButtons)
{
    toolbar_fixture f;
    ASSERT_TRUE(f.load());
    NMTOOLBAR info;
    info.header.code = TBN_GETBUTTONINFO;
    info.item = 1;
    EXPECT_TRUE(f.frame.bar.OnCustomizeNotify(info));
    EXPECT_EQ(info.button.command, 101);
    EXPECT_EQ(info.text, "Save");
    info.item = 3;
    EXPECT_TRUE(f.frame.bar.OnCustomizeNotify(info));
    EXPECT_EQ(info.text, "Print");
    info.item = 4; // past the set: the customisation's list ends
    EXPECT_FALSE(f.frame.bar.OnCustomizeNotify(info));
    info.item = -1;
    EXPECT_FALSE(f.frame.bar.OnCustomizeNotify(info));
    info.item = 0;
    info.text_capacity = 3; // the asker's buffer: two bytes and the terminator
    EXPECT_TRUE(f.frame.bar.OnCustomizeNotify(info));
    EXPECT_EQ(info.text, "Op");

    NMTOOLBAR question;
    // Both queries answer true, so the customisation may insert and delete anywhere.
    for (int code : {TBN_QUERYINSERT, TBN_QUERYDELETE}) {
        question.header.code = code;
        EXPECT_TRUE(f.frame.bar.OnCustomizeNotify(question));
    }
    // Deleting index 0 twice removes 100 and then 101, leaving the separator and 102.
    f.frame.bar.DeleteButton(0);
    f.frame.bar.DeleteButton(0);
    EXPECT_EQ(f.commands(), (std::vector<int> {0, 102}));
    question.header.code = TBN_RESET;
    f.frame.bar.OnCustomizeNotify(question);
    EXPECT_EQ(f.commands(), (std::vector<int> {100, 101, 0, 102}));
    // Help is routed to the host as a help request rather than handled by the bar.
    question.header.code = TBN_CUSTHELP;
    f.frame.bar.OnCustomizeNotify(question);
    EXPECT_EQ(f.host.help_requests, std::vector<int> {110});
}

// The host's scripted popup answer picks the Customize command, so the expected dialog runs inside
// the right-click handling.
TEST(ForwardingToolBar, CustomizeOnTheRightClickMenuRunsTheDialog)
{
    toolbar_fixture f;
    ASSERT_TRUE(f.load());
    f.frame.bar.set_place({10, 0, 100, 28});
    f.host.popup_answers.push_back(CForwardingToolBar::customize_command);
    f.host.expect_dialog(IDD_CUSTOMIZE_TOOLBAR, [&](DialogDriver& d) {
        auto& dialog = d.current();
        // The current list names separators "Separator", and the available list always offers one.
        EXPECT_EQ(dialog.item(IDC_CURRENT_BUTTONS).items, (std::vector<std::string> {"Open", "Save", "Separator", "Print"}));
        EXPECT_EQ(dialog.item(IDC_AVAILABLE_BUTTONS).items, std::vector<std::string> {"Separator"});
        d.select(IDC_CURRENT_BUTTONS, "Save");
        // A removed button moves to the end of the available list.
        d.click(IDC_REMOVE_BUTTON);
        EXPECT_EQ(f.commands(), (std::vector<int> {100, 0, 102}));
        EXPECT_EQ(dialog.item(IDC_AVAILABLE_BUTTONS).items, (std::vector<std::string> {"Separator", "Save"}));
        d.select(IDC_AVAILABLE_BUTTONS, "Save");
        d.select(IDC_CURRENT_BUTTONS, "Open");
        // Add inserts the chosen available button before the selected current one: Save goes ahead
        // of Open, giving {101, 100, 0, 102}.
        d.click(IDC_ADD_BUTTON);
        EXPECT_EQ(f.commands(), (std::vector<int> {101, 100, 0, 102}));
        d.select(IDC_CURRENT_BUTTONS, "Print");
        // Move up swaps Print with the separator above it. The first Move down swaps them back,
        // and the second finds Print already last.
        d.click(IDC_MOVE_UP);
        EXPECT_EQ(f.commands(), (std::vector<int> {101, 100, 102, 0}));
        d.click(IDC_MOVE_DOWN);
        d.click(IDC_MOVE_DOWN); // already last: nothing
        EXPECT_EQ(f.commands(), (std::vector<int> {101, 100, 0, 102}));
        d.click(IDC_RESET_TOOLBAR);
        EXPECT_EQ(f.commands(), (std::vector<int> {100, 101, 0, 102}));
        d.click(IDC_CUSTOMIZE_HELP);
        d.cancel();
    });
    // The click is at (5, 6) in bar coordinates; with the bar placed at x 10, the menu point is
    // checked below as frame left + 15, top + 6.
    f.queue.send(f.frame.bar.window(), WM_RBUTTONUP, 0, point_lparam(5, 6));
    ASSERT_EQ(f.host.popups_shown.size(), 1u);
    const auto& menu = f.host.popups_shown.front();
    ASSERT_EQ(menu.count(), 1u);
    EXPECT_EQ(menu.items().front().text, "Customize...");
    EXPECT_EQ(menu.items().front().id, 1);
    EXPECT_TRUE(menu.items().front().default_item);
    const rect frame_place = f.queue.bounds(f.frame.window());
    EXPECT_EQ(f.host.popup_points.front(), (std::pair<int, int> {frame_place.left + 15, frame_place.top + 6}));
    EXPECT_EQ(f.host.help_requests, std::vector<int> {110});
}

// With no CCS_ADJUSTABLE in the style, a right-click shows no menu at all.
TEST(ForwardingToolBar, ABarThatIsNotCustomisableOffersNoMenu)
{
    toolbar_fixture f;
    f.frame.bar_style = 0;
    ASSERT_TRUE(f.load());
    f.queue.send(f.frame.bar.window(), WM_RBUTTONUP, 0, point_lparam(5, 6));
    EXPECT_TRUE(f.host.popups_shown.empty());
}

// Control 34819 is appended at position -1; its id is what NM_RETURN reports once it has the
// focus.
TEST(ForwardingToolBar, CommandsOfItsControlsReachTheOwnerAsNotifications)
{
    toolbar_fixture f;
    ASSERT_TRUE(f.load());
    ToolControl sizes;
    sizes.id = 34819;
    f.frame.bar.insert_control(-1, sizes);
    // A control's notification keeps its id, code and window.
    f.queue.send(f.frame.bar.window(), WM_COMMAND, 32818u | (static_cast<unsigned>(CBN_SELCHANGE) << 16), 77);
    // Enter in the control with the focus: NM_RETURN with its id.
    f.frame.bar.set_focus_control(34819);
    // Each WM_COMMAND wparam packs the id in the low word and the code in the high word, and
    // lparam is the sending window; these become the NMHDR's id, code and from.
    f.queue.send(f.frame.bar.window(), WM_COMMAND, 1, 0);
    ASSERT_EQ(f.frame.notified.size(), 2u);
    EXPECT_EQ(f.frame.notified[0].from, 77u);
    EXPECT_EQ(f.frame.notified[0].id, 32818);
    EXPECT_EQ(f.frame.notified[0].code, CBN_SELCHANGE);
    EXPECT_EQ(f.frame.notified[1].id, 34819);
    EXPECT_EQ(f.frame.notified[1].code, NM_RETURN);

    // With an owner of its own, the owner hears them instead of the frame.
    std::vector<int> codes;
    window_options options;
    options.handler = [&](const message& m) -> std::intptr_t {
        if (m.id == WM_NOTIFY)
            codes.push_back(reinterpret_cast<const NMHDR*>(m.lparam)->code);
        return 0;
    };
    // A separate window whose handler collects notification codes; once it is the bar's owner, the
    // frame's list stops growing.
    const window_id owner = f.queue.create_window(std::move(options));
    f.frame.bar.SetOwner(owner);
    f.queue.send(f.frame.bar.window(), WM_COMMAND, 1, 0);
    EXPECT_EQ(codes, std::vector<int> {NM_RETURN});
    EXPECT_EQ(f.frame.notified.size(), 2u);
}

// The tip is created as a hidden, topmost popup with no owner, so it floats above any window.
TEST(WizardToolTip, ShowsBelowItsAnchorAndHidesWhenTheAnchorMoves)
{
    platform::testing::test_services services;
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    test_resources resources;
    CWizardToolTip tip(queue, services.services.strings, resources.text);
    ASSERT_TRUE(tip.Create());
    EXPECT_TRUE(queue.is_popup(tip.window()));
    EXPECT_TRUE(queue.is_topmost(tip.window()));
    EXPECT_EQ(queue.owner(tip.window()), 0u);
    EXPECT_FALSE(queue.is_visible(tip.window()));

    // clear_reshow resets the flag so the checks below see only what SetPosition does.
    tip.SetPosition({100, 50});
    tip.clear_reshow();
    tip.ShowTip(1, 1171);
    const std::string text = "Please enter a URL when hosting an image outside of Quorbis";
    EXPECT_EQ(tip.text(), text);
    // The expected size comes from the test font: (characters + 1) × 6 wide and 13 + 8 high. For a
    // 9-character text that gives a width of 60 and a left edge of 100 − 20 = 80. The top is one
    // tip height below the anchor.
    const int width = static_cast<int>(text.size() + 1) * 6;
    const int height = 13 + 8;
    EXPECT_EQ(queue.bounds(tip.window()), (rect {100 - width / 3, 50 + height, 100 - width / 3 + width, 50 + 2 * height}));
    EXPECT_TRUE(queue.is_visible(tip.window()));
    // The window paints itself, so a screen shows the text on the tip colour.
    queue.pump();
    EXPECT_EQ(queue.canvas(tip.window()).pixel(0, 0), CWizardToolTip::border_color);
    EXPECT_EQ(queue.canvas(tip.window()).pixel(1, 1), CWizardToolTip::tip_color);
    EXPECT_EQ(queue.canvas(tip.window()).pixel(3, 6), (color {0, 0, 0}));

    // The same anchor again changes nothing. Moving it by one pixel hides the tip, sets reshow,
    // stores the new anchor and collapses the bounds to zero width.
    tip.SetPosition({100, 50});
    EXPECT_TRUE(queue.is_visible(tip.window()));
    EXPECT_FALSE(tip.reshow());
    tip.SetPosition({101, 50});
    EXPECT_FALSE(queue.is_visible(tip.window()));
    EXPECT_TRUE(tip.reshow());
    EXPECT_EQ(tip.anchor(), (point {101, 50}));
    EXPECT_EQ(queue.bounds(tip.window()).width(), 0);

    // Painting straight into a canvas of the tip's size: a one-pixel border, text ink at (3, 6),
    // and row 5 still the tip colour.
    paint_fixture p(width, height);
    tip.Paint(p.canvas);
    // A border round the tip colour, the text inside it.
    EXPECT_EQ(p.at(0, 0), CWizardToolTip::border_color);
    EXPECT_EQ(p.at(width - 1, height - 1), CWizardToolTip::border_color);
    EXPECT_EQ(p.at(1, 1), CWizardToolTip::tip_color);
    EXPECT_EQ(p.at(3, 6), (color {0, 0, 0}));
    EXPECT_EQ(p.at(3, 5), CWizardToolTip::tip_color);
    p.snapshot("wizard_tooltip");
    // A 1 × 1 canvas holds only the border pixel.
    paint_fixture tiny(1, 1);
    tip.Paint(tiny.canvas);
    EXPECT_EQ(tiny.at(0, 0), CWizardToolTip::border_color);
}

}
}
