/*
 * Tests of CMainFrame, each built on its own frame_fixture: the format bar chosen by edit mode,
 * the font boxes, the floating palettes and where they open, form-mode prompts, the shortened
 * configuration name, the calls the font command makes on the page, deferred file deletions, dial
 * failures, broadcast dialogs and dispatch, and the splash window. Every frame test builds a
 * CMainFrame from the fixture's services and calls LoadFrame before anything else. Results are
 * read back from what the fixture records: the view's call list, the trace, the message queue, the
 * host's expected message boxes and the file system.
 */
#include "frame_fixture.h"
#include "editing/document/editing_commands.h"
#include "shell/lite/lite_formatting.h"
#include "shell/splash.h"

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

TEST(MainFrame, FormattingBarByEditMode)
{
    struct row {
        int mode;
        int resource;
        const char* label;
        int first_command;
        bool form_elements;
    };
    // Each row pairs an edit mode with the bar it must produce; mode 2's empty label and zero
    // first command mean its first button's command goes unchecked.
    for (auto [mode, resource, label, first_command, form_elements] :
        {row {0, 138, "Send Form", 33002, true}, row {1, 138, "Broadcast", 33058, false}, row {2, 242, "", 0, false}}) {
        frame_fixture f;
        f.context.edit_mode = mode;
        CMainFrame frame(f.services);
        // The frame resource follows the mode: mode 0 loads 128, mode 1 loads 129 and mode 2 loads
        // 130.
        ASSERT_TRUE(frame.LoadFrame(static_cast<unsigned>(128 + mode)));
        auto& format = frame.format_bar();
        EXPECT_EQ(format.resource_id(), resource) << mode;
        EXPECT_EQ(format.title(), "Format");
        EXPECT_EQ(format.style(), TBSTYLE_FLAT | TBSTYLE_LIST);
        EXPECT_NE(format.bar_style() & CBRS_GRIPPER, 0u);
        EXPECT_TRUE(format.visible());
        EXPECT_EQ(format.button(0).label, label) << mode;
        if (first_command != 0) {
            EXPECT_EQ(format.button(0).command, first_command) << mode;
        }
        // CommandToIndex gives a negative index for a command the bar lacks, so Broadcast must be
        // on the bar in mode 0 and absent in the others.
        EXPECT_EQ(format.CommandToIndex(ID_BROADCAST) >= 0, mode == 0) << mode;
        for (const auto& button : format.buttons()) {
            // Separators are skipped: only real buttons must size themselves to their labels.
            if (!(button.style & TBSTYLE_SEP)) {
                EXPECT_NE(button.style & TBSTYLE_AUTOSIZE, 0u) << button.command;
            }
        }
        EXPECT_EQ(frame.form_elements().created(), form_elements) << mode;
        if (form_elements) {
            EXPECT_EQ(frame.form_elements().resource_id(), 154);
            EXPECT_EQ(frame.form_elements().button(0).command, 34003);
            EXPECT_EQ(frame.form_elements().button(0).style, TBSTYLE_CHECK);
            // The form-elements bar sits in the rebar's second band, and that band has no gripper,
            // unlike the format bar.
            EXPECT_EQ(frame.rebar().bands().at(1).bar, &frame.form_elements());
            EXPECT_FALSE(frame.rebar().bands().at(1).gripper);
        }
        frame.ActivateFrame();
        // The View items are read only after ActivateFrame; when the form-elements bar was not
        // created its item may be missing, and the && keeps a missing item from being dereferenced
        // and counts it as unchecked.
        EXPECT_EQ(f.toolbar_item(frame, ID_VIEW_FORM_ELEMENTS) != nullptr
                && f.toolbar_item(frame, ID_VIEW_FORM_ELEMENTS)->checked,
            form_elements)
            << mode;
        EXPECT_TRUE(f.toolbar_item(frame, ID_VIEW_FORMAT_TOOLBAR)->checked);
    }
}

TEST(MainFrame, FontBoxesHoldSortedUniqueFamiliesAndTheSevenSizes)
{
    frame_fixture f;
    // The expected list holds "Arial" once, so a family that differs from another only in letter
    // case must not add a second entry.
    f.fonts.add("arial", true, {{"Regular", 400, false}}); // a second family differing in case only
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    auto* names = frame.format_bar().control(ID_FONT_NAME_BOX);
    auto* sizes = frame.format_bar().control(ID_FONT_SIZE_BOX);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(names->items, (std::vector<std::string> {"Arial", "Courier New", "Fixedsys", "Verdana"}));
    EXPECT_TRUE(names->sorted);
    // The seven sizes are points; the lite test elsewhere in this document shows entry index i
    // applying HTML size i + 1, so "18", index 4, applies size 5.
    EXPECT_EQ(sizes->items, (std::vector<std::string> {"8", "10", "12", "14", "18", "24", "36"}));
    for (const auto* box : {names, sizes}) {
        EXPECT_EQ(box->font_face, "Arial");
        EXPECT_EQ(box->font_height, -13);
        EXPECT_GE(frame.format_bar().CommandToIndex(box->id), 0);
    }
}

TEST(MainFrame, PalettesStartHiddenAndFloating)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    auto& lines = frame.line_palette();
    EXPECT_EQ(lines.resource_id(), 212);
    EXPECT_EQ(lines.button_width(), 107);
    EXPECT_EQ(lines.button_height(), 22);
    EXPECT_EQ(lines.button_count(), 9);
    // The rules one under the other, each with its picture as wide as the rule.
    for (int i = 1; i < lines.button_count(); ++i) {
        EXPECT_EQ(lines.item_rect(i).left, lines.item_rect(0).left);
        EXPECT_EQ(lines.item_rect(i).top, lines.item_rect(i - 1).bottom);
    }
    ASSERT_TRUE(lines.GetImageList());
    // The pictures are 100 wide inside buttons 107 wide, while the main toolbar keeps 16-wide
    // pictures.
    EXPECT_EQ(lines.GetImageList()->width(), 100);
    EXPECT_EQ(lines.GetImageList()->count(), 9);
    auto& tools = frame.main_toolbar();
    ASSERT_TRUE(tools.GetImageList());
    EXPECT_EQ(tools.GetImageList()->width(), 16);
    EXPECT_EQ(lines.title(), "Line Style");
    EXPECT_FALSE(lines.visible());
    EXPECT_TRUE(lines.floating());
    auto& colours = frame.color_palette();
    EXPECT_EQ(colours.resource_id(), 137);
    EXPECT_EQ(colours.title(), "Font Color");
    EXPECT_FALSE(colours.visible());
    EXPECT_TRUE(colours.floating());
    int automatic = colours.CommandToIndex(ID_COLOR_AUTOMATIC);
    int more = colours.CommandToIndex(ID_COLOR_MORE);
    ASSERT_GE(automatic, 0);
    // Automatic and More Colors must be adjacent buttons, More right after Automatic.
    EXPECT_EQ(more, automatic + 1);
    EXPECT_EQ(colours.button(automatic).label, "Automatic");
    EXPECT_EQ(colours.button(more).label, "More Colors...");
    // Both text buttons share a row below the colours, a line between, as wide as the colours.
    const rect first = colours.item_rect(colours.CommandToIndex(32944));
    const rect last = colours.item_rect(colours.CommandToIndex(32959));
    const rect below = colours.item_rect(automatic);
    EXPECT_EQ(last.top, first.top);
    EXPECT_GT(below.top, first.bottom);
    EXPECT_EQ(colours.item_rect(more).top, below.top);
    // More Colors starts where Automatic ends and ends at the last colour's right edge.
    EXPECT_EQ(colours.item_rect(more).left, below.right);
    EXPECT_EQ(colours.item_rect(more).right, last.right);
    EXPECT_GE(colours.total_height(), below.bottom);
    // The palette's width is the last colour's right edge plus 2.
    EXPECT_EQ(colours.total_width(), last.right + 2);
}

TEST(MainFrame, TheFormCreationModeShowsOnItsButtonAndMenuItem)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    ASSERT_TRUE(frame.form_elements().created());
    auto* item = frame.GetMenu()->find(34003);
    ASSERT_NE(item, nullptr);
    // Turning the mode on and then off checks that the button and menu item also follow a change
    // back, not only the first one.
    for (bool on : {true, false}) {
        frame.CheckFormCreationMode(on);
        EXPECT_EQ(frame.form_elements().IsButtonChecked(34003), on);
        EXPECT_EQ(item->checked, on);
    }
}

TEST(MainFrame, LinePaletteOpensBelowItsButton)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    // The window is placed at (100, 50); the palette's place is on the screen, so it adds the
    // window's corner, the bar's place in the frame and the button's offset in the bar, e.g. a bar
    // at left 0 and a button at left 40 put the palette at 140.
    f.queue.move_window(frame.window(), {100, 50, 900, 650});
    frame.RecalcLayout();
    auto& format = frame.format_bar();
    auto button = format.item_rect(format.CommandToIndex(ID_VIEW_LINES));
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_LINES));
    EXPECT_TRUE(frame.line_palette().visible());
    EXPECT_EQ(frame.line_palette().place().left, 100 + format.place().left + button.left);
    EXPECT_EQ(frame.line_palette().place().top, 50 + format.place().top + button.bottom);
    // The same command a second time toggles the palette off.
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_LINES));
    EXPECT_FALSE(frame.line_palette().visible());
    frame.OnCommand(ID_VIEW_LINES);
    // HideLinePalette closes a palette the command has just opened again.
    frame.HideLinePalette();
    EXPECT_FALSE(frame.line_palette().visible());

    EXPECT_TRUE(frame.OnCommand(ID_VIEW_COLORS));
    EXPECT_TRUE(frame.color_palette().visible());
    auto colours_button = format.item_rect(format.CommandToIndex(ID_VIEW_COLORS));
    // Only the top is checked for the colour palette: it opens below its own button.
    EXPECT_EQ(frame.color_palette().place().top, 50 + format.place().top + colours_button.bottom);
}

TEST(MainFrame, FormModePromptAndTip)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    // Prompt and tip follow the view's form mode at the time they are asked for, so changing
    // form_mode later changes both.
    EXPECT_EQ(frame.GetMessageString(34003), "Form Mode Disabled");
    EXPECT_EQ(frame.GetToolTipText(34003), "Form Mode Disabled");
    f.view.form_mode = true;
    EXPECT_EQ(frame.GetMessageString(34003), "Form Mode Enabled");
    EXPECT_EQ(frame.GetToolTipText(34003), "Form Mode Enabled");
    // WM_SETMESSAGESTRING with a command puts that command's prompt in pane 0.
    frame.send(WM_SETMESSAGESTRING, 34003);
    EXPECT_EQ(frame.status().GetPaneText(0), "Form Mode Enabled");
    EXPECT_EQ(frame.GetMessageString(33009), "Shows Lines (toggle)");
}

// Each command of the bars and menus has a status-bar prompt, and each button a tool tip
// ("Single Spacing" has the prompt alone).
TEST(MainFrame, EveryButtonAndMenuItemNamesItsCommand)
{
    // The one command whose button has a status prompt but no tool tip.
    constexpr int single_spacing = 33076;
    for (unsigned resource : {128u, 129u, 130u}) {
        frame_fixture f;
        f.context.edit_mode = static_cast<int>(resource - 128);
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(resource));
        for (const ToolBar* bar : frame.toolbars()) {
            // This bar's buttons are left out of the check.
            if (bar == &frame.image_toolbar()) // lends its pictures to the menus, never shown
                continue;
            for (const auto& button : bar->buttons()) {
                if (button.style & TBSTYLE_SEP)
                    continue;
                EXPECT_NE(frame.GetMessageString(button.command), "") << resource << ": " << button.command;
                if (button.command != single_spacing)
                    EXPECT_NE(frame.GetToolTipText(button.command), "") << resource << ": " << button.command;
            }
        }
        // The menus keep one text per command: a command in two places reads the same in both.
        std::map<int, std::string> texts;
        // A std::function lets the lambda call itself for each submenu.
        std::function<void(const MenuModel&)> look = [&](const MenuModel& menu) {
            for (const auto& item : menu.items()) {
                if (item.submenu) {
                    look(*item.submenu);
                } else if (item.id != 0) {
                    EXPECT_NE(frame.GetMessageString(item.id), "") << resource << ": " << item.text;
                    // emplace keeps the first text seen for an id; a later item with that id is
                    // compared with it, so one command with two differing texts fails.
                    const auto [known, added] = texts.emplace(item.id, item.text);
                    EXPECT_EQ(known->second, item.text) << resource << ": command " << item.id;
                }
            }
        };
        look(*frame.GetMenu());
        // The view's commands that no key or button reaches have their menu place.
        EXPECT_EQ(texts.count(57607), 1u) << resource << ": Print";
    }
}

TEST(MainFrame, ConfigurationNameIsCutAfterThirtyCharacters)
{
    std::string thirty(30, 'c');
    struct row {
        std::string name;
        std::string shown;
    };
    // Exactly 30 characters stay whole; 31 are cut to 30 plus "...". The cut counts characters,
    // not bytes: 29 letters, a two-byte sequence and "xyz" are 33 characters, cut after the
    // two-byte character. 29 letters and a three-byte sequence are 32 bytes but 30 characters, so
    // they stay uncut. An empty name stays empty.
    for (const auto& [name, shown] : {row {"Default", "Default"}, row {thirty, thirty}, row {thirty + "d", thirty + "..."},
             row {std::string(29, 'c') + "\xC3\xA9" + "xyz", std::string(29, 'c') + "\xC3\xA9..."},
             row {std::string(29, 'c') + "\xE2\x82\xAC", std::string(29, 'c') + "\xE2\x82\xAC"}, row {"", ""}}) {
        EXPECT_EQ(shown_configuration_name(name), shown) << name;
    }
}

TEST(MainFrame, ShowsTheConfigurationNameInItsPane)
{
    frame_fixture f;
    // A name of 31 characters, one over the limit, so the pane must show it cut.
    f.context.current_config.SetName(std::string(31, 'n'));
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    frame.ShowConfigurationName();
    int pane = frame.status().CommandToIndex(3094);
    EXPECT_EQ(frame.status().GetPaneText(pane), std::string(30, 'n') + "...");
    // The pane is one advance wide per shown character: 30 letters and three dots make 33.
    EXPECT_EQ(frame.status().panes()[static_cast<std::size_t>(pane)].width, 33 * f.fonts.advance);
    EXPECT_NE(f.trace().find("CMainFrame::ShowConfigurationName() - " + std::string(30, 'n') + "...\n"),
        std::string::npos);
}

TEST(MainFrame, FontCommandWritesThePageFontColoursTheTextAndSetsTheCharset)
{
    struct row {
        std::string face;
        int size;
        std::string charset;
        std::vector<std::string> font_calls;
        std::string shown_face; // empty: no entry chosen
        int shown_size;         // the size box's selection, -1 none
    };
    // A size of 0 reaches the view as this unset value rather than as a size.
    const std::string unset = std::to_string(editing::font_size_unset);
    // The settings colour 0x00336699 reaches the page as "#996633", its low byte first; 3368601 is
    // the same value 0x336699 in decimal.
    const std::vector<std::string> colours {"text colour #996633", "exec 38 3368601 2"};
    // Each row gives the face, size and charset in the settings and the calls the view must then
    // receive, before the charset and closing calls the loop adds.
    const row rows[] = {
        // Size 13 is nearest to 12 points, the component's third size.
        {"Arial", 13, "iso-8859-2", {"font Arial 3", "discard undo", "page font 12 Arial", colours[0], colours[1]},
            "Arial", 2},
        {"Arial", 13, "", {"font Arial 3", "discard undo", "page font 12 Arial", colours[0], colours[1]}, "Arial", 2},
        {"Arial", 0, "", {"font Arial " + unset, "discard undo", "page font 0 Arial", colours[0], colours[1]}, "Arial",
            -1},
        {"", 13, "", {"font  3", "discard undo", "page font 12 ", colours[0], colours[1]}, "", 2},
        // No font chosen yet: the page keeps its font, sizes and text colour, and the boxes
        // claim no 8 points.
        {"", 0, "", {"font  " + unset, "discard undo"}, "", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.face + " " + std::to_string(r.size) + " " + r.charset);
        frame_fixture f;
        f.context.settings.current_font = r.face;
        f.context.settings.size = r.size;
        f.context.settings.color = 0x00336699;
        f.context.settings.doc_charset = r.charset;
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        frame.ApplyFontCommand();
        auto expected = r.font_calls;
        // The charset call is added only for a non-empty charset, after the font calls, and a
        // final "discard undo" ends every sequence.
        if (!r.charset.empty())
            expected.push_back("charset " + r.charset);
        expected.push_back("discard undo");
        EXPECT_EQ(f.view.calls, expected);
        const auto* names = frame.format_bar().control(ID_FONT_NAME_BOX);
        // A negative selection means no entry is chosen and reads as the empty face.
        EXPECT_EQ(names->selection < 0 ? std::string() : names->items.at(static_cast<std::size_t>(names->selection)),
            r.shown_face);
        EXPECT_EQ(frame.format_bar().control(ID_FONT_SIZE_BOX)->selection, r.shown_size);
    }
    // html_colour writes the low byte first, so 0x00FF0000 comes out as "#0000FF".
    EXPECT_EQ(html_colour(0x00FF0000), "#0000FF");
}

TEST(MainFrame, DefaultFontCommandAppliesTheFontOnlyAfterOk)
{
    frame_fixture f;
    int answer = IDCANCEL;
    f.services.choose_default_font = [&] { return answer; };
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    EXPECT_TRUE(frame.OnCommand(ID_DEFAULT_DOCUMENT_FONT));
    // After Cancel the view receives no call at all.
    EXPECT_TRUE(f.view.calls.empty());
    answer = IDOK;
    f.context.settings.current_font = "Arial";
    frame.OnCommand(ID_DEFAULT_DOCUMENT_FONT);
    // The chosen font goes on the page, not only on the text at the caret.
    EXPECT_NE(std::find(f.view.calls.begin(), f.view.calls.end(), "page font 0 Arial"), f.view.calls.end());
}

TEST(DeferredDeletions, DueFilesGoOthersStayInOrder)
{
    frame_fixture f;
    auto folder = std::filesystem::path(f.test.services.locations.temp);
    // Each made file holds one byte, so it exists on disk until deleted.
    auto make = [&](const std::string& name) {
        std::ofstream(folder / name) << "x";
        return (folder / name).string();
    };
    DeferredDeletions deletions;
    // Servicing an empty list deletes nothing.
    EXPECT_TRUE(deletions.service(5000ms).deleted.empty());
    auto due = make("due.tmp");
    auto later = make("later.tmp");
    auto latest = make("latest.tmp");
    auto busy = folder / "busy"; // a folder that is not empty cannot be removed
    std::filesystem::create_directories(busy / "inside");
    deletions.add(1000ms, due);
    deletions.add(9000ms, later);
    // This path is never created, so servicing reports it as missing rather than deleted.
    deletions.add(2000ms, (folder / "gone.tmp").string());
    deletions.add(8000ms, latest);
    deletions.add(1500ms, busy.string());
    // At 2000ms the entries due at 1000, 1500 and 2000 are due, a due time equal to now included;
    // those at 8000 and 9000 are not.
    auto outcome = deletions.service(2000ms);
    EXPECT_EQ(outcome.deleted, (std::vector<std::string> {due}));
    EXPECT_EQ(outcome.missing, (std::vector<std::string> {(folder / "gone.tmp").string()}));
    ASSERT_EQ(outcome.undeletable.size(), 1u);
    EXPECT_EQ(outcome.undeletable[0].first, busy.string());
    // The missing and the undeletable entries leave the list as well; the two left keep the order
    // they were added in, 9000 before 8000, not their due order.
    ASSERT_EQ(deletions.entries().size(), 2u);
    EXPECT_EQ(deletions.entries()[0].path, later);
    EXPECT_EQ(deletions.entries()[1].path, latest);
    EXPECT_FALSE(std::filesystem::exists(due));
    EXPECT_TRUE(std::filesystem::exists(later));
}

TEST(DeferredDeletions, DueTimesPastThirtyTwoBitsDoNotWrap)
{
    frame_fixture f;
    auto path = (std::filesystem::path(f.test.services.locations.temp) / "far.tmp").string();
    std::ofstream(path) << "x";
    DeferredDeletions deletions;
    // Fifty days are 4,320,000,000 ms, more than 2^32 (4,294,967,296), so a 32-bit time would wrap
    // to a small value and fall due too early.
    std::chrono::milliseconds fifty_days = 50 * 24h;
    deletions.add(fifty_days, path);
    // One millisecond before the due time nothing goes; at the due time the file does.
    EXPECT_TRUE(deletions.service(fifty_days - 1ms).deleted.empty());
    EXPECT_EQ(deletions.service(fifty_days).deleted.size(), 1u);
}

TEST(DeferredDeletions, TheDestructorDeletesEveryListedFile)
{
    frame_fixture f;
    auto path = (std::filesystem::path(f.test.services.locations.temp) / "kept.tmp").string();
    std::ofstream(path) << "x";
    {
        DeferredDeletions deletions;
        // A due time of milliseconds::max() never comes, yet the destructor still deletes the
        // file.
        deletions.add(std::chrono::milliseconds::max(), path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MainFrame, TimerDeletesDueFilesAndLeavesUndeletableOnesToTheExit)
{
    frame_fixture f;
    auto folder = std::filesystem::path(f.test.services.locations.temp);
    auto file = (folder / "soon.tmp").string();
    std::ofstream(file) << "x";
    auto busy = folder / "busy";
    std::filesystem::create_directories(busy / "inside");
    auto kept = (folder / "kept.tmp").string();
    std::ofstream(kept) << "x";
    {
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        frame.add_deferred_deletion(1000ms, file);
        frame.add_deferred_deletion(1000ms, busy.string());
        frame.add_deferred_deletion(1h, kept);
        // The clock is moved past the 1000ms due time and the queue pumped so the frame's timer
        // fires and services the list.
        f.clock.advance(1986ms);
        f.queue.pump();
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(kept));
        // The undeletable folder is handed to the context's temporary paths, and only the entry
        // due in an hour stays in the frame's list.
        EXPECT_EQ(f.context.temporary_paths.paths(), (std::vector<std::string> {busy.string()}));
        EXPECT_EQ(frame.deferred_deletions().entries().size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(kept)); // the frame's end deletes the rest
}

TEST(MainFrame, DialFailureAsksForSettingsAndDialsAgainOnlyWhenConfirmed)
{
    // Answer 0 declines the dialing dialog and 1 confirms it, which decides whether Dial follows.
    for (int answer : {0, 1}) {
        frame_fixture f;
        f.dial.dialing_answer = answer;
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        // With a zero last argument the progress message touches nothing on the dial line.
        frame.send(WM_DIAL_PROGRESS, 0x2001, 0);
        EXPECT_TRUE(f.dial.calls.empty());
        f.host.expect_message(f.text(33120), MB_OK | MB_ICONEXCLAMATION, IDOK);
        // A non-zero last argument shows text 33120 in an exclamation box first, then idles the
        // line with 1 and shows the dialing dialog; the message returns 0.
        EXPECT_EQ(frame.send(WM_DIAL_PROGRESS, 0x2001, 623), 0);
        std::vector<std::string> expected {"GoIdle 1", "ShowDialingDlg"};
        if (answer)
            expected.push_back("Dial");
        EXPECT_EQ(f.dial.calls, expected);
        // No pending expectation left means the message box was shown.
        EXPECT_EQ(f.host.pending(), 0u);
    }
}

TEST(MainFrame, EndOfABroadcastLetsTheLineGoIdle)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    // Posted and pumped so the message goes through the queue; the line idles with 0 here, against
    // 1 after a dial failure.
    f.queue.post(frame.window(), WM_BROADCAST_END);
    f.queue.pump();
    EXPECT_EQ(f.dial.calls, (std::vector<std::string> {"GoIdle 0"}));
}

// Reports finished as `done` says and counts each time the frame brings it to the front or
// destroys its window.
class probe_broadcast_dialog final : public broadcast::registered_broadcast_dialog {
public:
    bool done = false;
    int fronts = 0;
    int destroyed = 0;
    bool finished() const override { return done; }
    void bring_to_front() override { ++fronts; }
    void destroy_window() override { ++destroyed; }
};

TEST(MainFrame, BroadcastRunningWhileARegisteredDialogHasNotFinished)
{
    frame_fixture f;
    probe_broadcast_dialog dialog;
    {
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        // With no registered dialog no broadcast runs, whatever the argument.
        EXPECT_FALSE(frame.IsBroadcastRunning(true));
        frame.RegisterBroadcastDialog(&dialog);
        // With false the running dialog is only reported; with true it is also brought to the
        // front once.
        EXPECT_TRUE(frame.IsBroadcastRunning(false));
        EXPECT_EQ(dialog.fronts, 0);
        EXPECT_TRUE(frame.IsBroadcastRunning(true));
        EXPECT_EQ(dialog.fronts, 1);
        dialog.done = true;
        // A finished dialog ends the broadcast, and the query alone does not destroy it.
        EXPECT_FALSE(frame.IsBroadcastRunning(true));
        EXPECT_EQ(dialog.destroyed, 0);
    }
    EXPECT_EQ(dialog.destroyed, 1); // the frame's end closes the dialog
}

TEST(MainFrame, DispatchGoesToTheLaunchOrSaysItCannot)
{
    struct probe_dispatcher final : broadcast::BroadcastDispatcher {
        int jobs = 0;
        // Counts each broadcast the frame hands over.
        void DispatchBroadcast(broadcast::broadcast_ref) override { ++jobs; }
    } dispatcher;
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    // With no dispatcher the frame only shows this message.
    f.host.expect_message("Broadcasting is not available in this build.", MB_OK | MB_ICONEXCLAMATION, IDOK);
    frame.DispatchBroadcast({});
    // Set after the frame was built, the dispatcher must still receive the next broadcast.
    f.services.dispatcher = &dispatcher;
    frame.DispatchBroadcast({});
    EXPECT_EQ(dispatcher.jobs, 1);
}

TEST(MainFrame, SplashComesWithTheWindowPaintedWithItsBitmap)
{
    frame_fixture f;
    // The splash is enabled in the context before the frame is built, so creating the frame brings
    // the splash with it.
    CSplashWnd::EnableSplashScreen(f.context, true);
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    auto splash = f.context.splash.window;
    ASSERT_NE(splash, 0u);
    // The frame owns the splash window.
    EXPECT_EQ(f.queue.owner(splash), frame.window());
    // Pumping lets the splash paint its canvas before it is compared.
    f.queue.pump();
    auto expected = platform::gfx::bitmap::load_png(f.resources + "/bitmaps/330.png");
    ASSERT_TRUE(expected);
    const auto& canvas = f.queue.canvas(splash);
    ASSERT_EQ(canvas.width(), expected->width());
    ASSERT_EQ(canvas.height(), expected->height());
    int differing = 0;
    // Every pixel is compared, so a single differing one fails the test.
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            differing += canvas.pixel(x, y) != expected->pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    frame.DestroyWindow();
    // Destroying the frame clears the splash handle in the context and leaves no window in the
    // queue.
    EXPECT_EQ(f.context.splash.window, 0u);
    EXPECT_EQ(f.queue.window_count(), 0u);
}

}
