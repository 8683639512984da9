/*
 * Builds CWizardFrame, CMainFrame and CHTMLLiteWizardFrame windows on a frame_fixture and checks
 * their creation, menus, bars, message handling and commands. Most tests load CMainFrame from 128,
 * CHTMLLiteWizardFrame from 131 and CWizardFrame from 132, then send or post messages through the
 * fixture's queue and pump it. Results are read from the probe view's recorded calls, the trace,
 * the status panes, the bars and the menu checks. failing_frame stands in for a bar that cannot be
 * made, and probe_view's serial decides which downloads count as the current document's.
 */
#include "frame_fixture.h"
#include "editing/document/editing_commands.h"
#include "platform/ui/messages.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace shell::testing;
using namespace platform::ui;

namespace {

TEST(Frames, MainToolbarFollowsTheTemplateAndEditMode)
{
    struct row {
        bool main;
        unsigned resource;
        int mode;
        int toolbar;
    };
    // Each row gives the frame kind, the resource to load, the edit mode and the expected main
    // toolbar; resource 0 on the main frame gets toolbar 128, and every other row keeps the loaded
    // resource whatever the mode.
    for (auto [main, resource, mode, toolbar] : {row {true, 0, 0, 128}, row {true, 128, 0, 128}, row {true, 129, 1, 129},
             row {true, 130, 2, 130}, row {false, 132, 0, 132}, row {false, 443, 1, 443}, row {false, 443, 2, 443}}) {
        frame_fixture f;
        f.context.edit_mode = mode;
        std::unique_ptr<CWizardFrame> frame = main ? std::make_unique<CMainFrame>(f.services)
                                                   : std::make_unique<CWizardFrame>(f.services);
        ASSERT_TRUE(frame->LoadFrame(resource)) << resource;
        EXPECT_EQ(frame->main_toolbar().resource_id(), toolbar) << resource;
        EXPECT_EQ(frame->main_toolbar().title(), "Main Toolbar");
        EXPECT_EQ(frame->main_toolbar().extended_style(), TBSTYLE_EX_DRAWDDARROWS);
        EXPECT_TRUE(frame->main_toolbar().visible());
        // In every row the image toolbar is resource 244 and starts hidden.
        EXPECT_EQ(frame->image_toolbar().resource_id(), 244);
        EXPECT_FALSE(frame->image_toolbar().visible());
        // A second band appears only for the main frame in edit mode 0; every other row has the
        // main toolbar alone.
        ASSERT_EQ(frame->rebar().bands().size(), main && mode == 0 ? 2u : 1u);
        EXPECT_EQ(frame->rebar().bands()[0].bar, &frame->main_toolbar());
        EXPECT_FALSE(frame->rebar().bands()[0].gripper); // the newer look: no grippers on bands
        EXPECT_EQ(frame->rebar().bar_style() & CBRS_HIDE_INPLACE, 0u);
        // The 17 colour items run from 32962 to 32978: the second, 32963, is Maroon at 128,0,0,
        // and the last takes the system window colour instead of a fixed value.
        EXPECT_EQ(frame->rebar().color_menu_first(), 32962);
        const auto& colours = frame->rebar().color_menu();
        ASSERT_EQ(colours.menu().count(), 17u);
        EXPECT_EQ(colours.menu().items()[1].text, "Maroon");
        EXPECT_EQ(colours.menu().items()[16].id, 32978);
        const platform::ui::system_colors table;
        EXPECT_EQ(colours.GetItemColor(32963, table), (platform::gfx::color {128, 0, 0}));
        EXPECT_EQ(colours.GetItemColor(32978, table), table.GetSysColor(platform::ui::COLOR_WINDOW));
        // Loading makes the frame the queue's main window.
        EXPECT_EQ(f.queue.main_window(), frame->window());
    }
}

TEST(Frames, StatusBarHasSixPanesAndAnEmptyDownloadPane)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    const auto& panes = frame.status().panes();
    ASSERT_EQ(panes.size(), 6u);
    std::vector<int> ids;
    for (const auto& pane : panes)
        ids.push_back(pane.id);
    // Message pane 0 comes first, then the download pane 3103, three panes from 0xE701 to 0xE703
    // (index 2 shows "CAP"), and 3094 for the configuration name last.
    EXPECT_EQ(ids, (std::vector<int> {0, 3103, 0xE701, 0xE702, 0xE703, 3094}));
    EXPECT_EQ(frame.status().GetPaneText(1), "");
    EXPECT_EQ(frame.status().GetPaneText(2), "CAP");
    EXPECT_EQ(frame.status().id(), AFX_IDW_STATUS_BAR);
    EXPECT_TRUE(frame.xp_menus());
}

TEST(Frames, MenusAreDrawnInTheXpLookWithTheImageToolbarsPictures)
{
    frame_fixture f;
    // The look and its hook are set up before LoadFrame; the test then expects the frame's window
    // to carry the menu style and every top-level item to be owner-drawn.
    f.context.menu_look = std::make_unique<widgets::MenuLook>(f.queue, f.host);
    auto& look = f.context.menu_look->menus();
    look.InitializeHook();
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    EXPECT_TRUE(look.HasMenuStyle(frame.window()));
    auto& bar = *frame.GetMenu();
    for (const auto& item : bar.items())
        EXPECT_TRUE(item.owner_drawn) << item.text;

    // Every toolbar shows a picture for each button; the File menu borrows them.
    for (const auto* toolbar : {&frame.main_toolbar(), &frame.image_toolbar()}) {
        ASSERT_NE(toolbar->GetImageList(), nullptr);
        int pictures = 0;
        // A negative image index means a button has no picture, so each list must hold exactly as
        // many images as there are buttons that have one.
        for (const auto& button : toolbar->buttons())
            pictures += button.image >= 0;
        EXPECT_EQ(toolbar->GetImageList()->count(), pictures) << toolbar->resource_id();
    }
    auto& file = *bar.at(0).submenu;
    // Once WM_INITMENUPOPUP has gone through, item 57601 of the File menu shows picture 1 from the
    // image toolbar's list.
    f.queue.send(frame.window(), WM_INITMENUPOPUP, reinterpret_cast<std::uintptr_t>(&file), 0);
    const auto open = look.read_item(file, *file.index_of(57601));
    EXPECT_EQ(open.image.list, frame.image_toolbar().GetImageList());
    EXPECT_EQ(open.image.index, 1);
    EXPECT_TRUE(file.at(0).owner_drawn);
    look.UninitializeHook(); // before the queue goes
}

TEST(Frames, EachFailedCreationStepLeavesNoWindowAndSaysWhich)
{
    struct row {
        int bar;
        const char* line;
    };
    // A failure of each required bar makes LoadFrame fail, leaves no window on the queue, and
    // writes its own trace line; the format bar shares the toolbar's line.
    for (auto [bar, line] : {row {AFX_IDW_STATUS_BAR, "Failed to create status bar\n"},
             row {AFX_IDW_TOOLBAR, "Failed to create toolbar\n"}, row {AFX_IDW_IMAGE_TOOLBAR, "Failed to create temp toolbar\n"},
             row {AFX_IDW_REBAR, "Failed to create rebar\n"}, row {AFX_IDW_FORMAT_BAR, "Failed to create toolbar\n"}}) {
        frame_fixture f;
        failing_frame<CMainFrame> frame(f.services, bar);
        EXPECT_FALSE(frame.LoadFrame(128)) << line;
        EXPECT_EQ(frame.window(), 0u);
        EXPECT_EQ(f.queue.window_count(), 0u) << line;
        EXPECT_NE(f.trace().find(line), std::string::npos) << line;
    }
}

TEST(Frames, FormElementsAndPaletteFailuresAreTolerated)
{
    // These three bars are optional: LoadFrame still succeeds, and a trace line is the only record
    // of the failure.
    for (int bar : {AFX_IDW_FORM_ELEMENTS, AFX_IDW_LINE_PALETTE, AFX_IDW_COLOR_PALETTE}) {
        frame_fixture f;
        failing_frame<CMainFrame> frame(f.services, bar);
        ASSERT_TRUE(frame.LoadFrame(128)) << bar;
        EXPECT_TRUE(f.queue.is_window(frame.window()));
        if (bar == AFX_IDW_FORM_ELEMENTS) {
            EXPECT_NE(f.trace().find("Failed to create IDR_FORMELEMENTS toolbar\n"), std::string::npos);
            EXPECT_FALSE(frame.form_elements().created());
            // Without the form-elements bar the rebar keeps one band, the bar's menu item stays
            // unchecked, and its toggle command is still handled.
            EXPECT_EQ(frame.rebar().bands().size(), 1u);
            frame.ActivateFrame();
            EXPECT_FALSE(f.toolbar_item(frame, ID_VIEW_FORM_ELEMENTS)->checked);
            EXPECT_TRUE(frame.OnCommand(ID_VIEW_FORM_ELEMENTS)); // nothing to show
        } else {
            EXPECT_NE(f.trace().find("Failed to create toolbar\n"), std::string::npos);
        }
    }
}

TEST(Frames, RemovedRedirectLinkIsGoneFromTheInsertMenuOfEveryNewFrame)
{
    frame_fixture f;
    {
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        EXPECT_NE(frame.GetMenu()->find(ID_INSERT_REDIRECTION_LINK), nullptr);
    }
    // The flag is read as each frame loads: the frame made before it still has the item, and each
    // of the two frames made after it lacks the item.
    f.context.remove_redirect_link = 1;
    for (int round = 0; round < 2; ++round) {
        CMainFrame frame(f.services);
        ASSERT_TRUE(frame.LoadFrame(128));
        EXPECT_EQ(frame.GetMenu()->find(ID_INSERT_REDIRECTION_LINK), nullptr);
        EXPECT_NE(frame.GetMenu()->find(32771), nullptr); // the rest of "&Insert" stays
    }
}

TEST(Frames, ActivationChecksTheStatusBarAndVisibleToolbars)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // Activation checks the View items of the bars that are showing and makes the window visible.
    frame.ActivateFrame();
    auto* view = find_submenu(*frame.GetMenu(), "&View");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->find(ID_VIEW_STATUS_BAR)->checked);
    EXPECT_TRUE(f.toolbar_item(frame, ID_VIEW_MAIN_TOOLBAR)->checked);
    EXPECT_TRUE(f.queue.is_visible(frame.window()));
}

TEST(Frames, TogglesTwiceRestoreBarAndCheck)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    frame.ActivateFrame();
    struct row {
        int command;
        ControlBar* bar;
    };
    // Each command hides its bar and unchecks its item the first time and restores both the second
    // time; the status bar below behaves the same way.
    for (auto [command, bar] : {row {ID_VIEW_MAIN_TOOLBAR, &frame.main_toolbar()}, row {ID_VIEW_FORMAT_TOOLBAR, &frame.format_bar()},
             row {ID_VIEW_FORM_ELEMENTS, &frame.form_elements()}}) {
        ASSERT_TRUE(bar->visible()) << command;
        ASSERT_TRUE(f.toolbar_item(frame, command)->checked) << command;
        EXPECT_TRUE(frame.OnCommand(command));
        EXPECT_FALSE(bar->visible()) << command;
        EXPECT_FALSE(f.toolbar_item(frame, command)->checked) << command;
        EXPECT_TRUE(frame.OnCommand(command));
        EXPECT_TRUE(bar->visible()) << command;
        EXPECT_TRUE(f.toolbar_item(frame, command)->checked) << command;
    }
    auto* status_item = find_submenu(*frame.GetMenu(), "&View")->find(ID_VIEW_STATUS_BAR);
    frame.OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame.status().visible());
    EXPECT_FALSE(status_item->checked);
    frame.OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(frame.status().visible());
    EXPECT_TRUE(status_item->checked);
}

TEST(Frames, WithoutAViewMenuActivationChecksNothing)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    // Renaming the View menu hides it from the frame: activation then checks nothing, yet the
    // format bar's command still hides the bar.
    auto* menu = frame.GetMenu();
    for (std::size_t i = 0; i < menu->count(); ++i) {
        if (menu->at(i).text == "&View")
            menu->at(i).text = "&Look";
    }
    frame.ActivateFrame();
    frame.OnCommand(ID_VIEW_FORMAT_TOOLBAR);
    EXPECT_FALSE(frame.format_bar().visible());
    auto* look = find_submenu(*menu, "&Look");
    ASSERT_NE(look, nullptr);
    EXPECT_FALSE(look->find(ID_VIEW_STATUS_BAR)->checked);
    EXPECT_FALSE(look->find(ID_VIEW_FORMAT_TOOLBAR)->checked);
}

TEST(Frames, BandsAreMaximisedOnSize)
{
    frame_fixture f;
    CMainFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(128));
    for (const auto& band : frame.rebar().bands())
        EXPECT_FALSE(band.maximised);
    f.queue.move_window(frame.window(), {0, 0, 640, 480});
    // WM_SIZE carries the width in the low 16 bits and the height in the high, here 640 and 480;
    // afterwards each band is maximised and the bars reach the right and bottom edges.
    frame.send(WM_SIZE, 0, 640 | (480 << 16));
    ASSERT_EQ(frame.rebar().bands().size(), 2u);
    for (const auto& band : frame.rebar().bands())
        EXPECT_TRUE(band.maximised);
    EXPECT_TRUE(f.queue.is_visible(frame.rebar().window()));
    EXPECT_EQ(frame.main_toolbar().place().right, 640);
    EXPECT_EQ(frame.status().place().bottom, 480);
}

TEST(Frames, CommandHelpIsAnsweredAndHelpGoesToTheHost)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // WM_COMMANDHELP is answered with 0, and the two commands reach the host as help requests 132
    // and 0, in that order.
    EXPECT_EQ(frame.send(WM_COMMANDHELP), 0);
    EXPECT_TRUE(frame.OnCommand(57670));
    EXPECT_TRUE(frame.OnCommand(57667));
    EXPECT_EQ(f.host.help_requests, (std::vector<int> {132, 0}));
}

TEST(Frames, DownloadStatusStaysUntilTheLastDownloadEnds)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // The pane is found by its id, 3103, not by its position.
    auto pane = [&] { return frame.status().GetPaneText(frame.status().CommandToIndex(3103)); };
    // A start carries the pane id and an end carries 0. The frame counts running downloads, so two
    // starts need two ends before the pane empties, and an extra end leaves the count at zero.
    f.queue.post(frame.window(), WM_DOWNLOAD_STATUS, 3103);
    f.queue.post(frame.window(), WM_DOWNLOAD_STATUS, 3103);
    f.queue.pump();
    EXPECT_EQ(pane(), "Requesting data...");
    f.queue.post(frame.window(), WM_DOWNLOAD_STATUS, 0);
    f.queue.pump();
    EXPECT_EQ(pane(), "Requesting data...");
    EXPECT_EQ(frame.running_downloads(), 1);
    f.queue.post(frame.window(), WM_DOWNLOAD_STATUS, 0);
    f.queue.pump();
    EXPECT_EQ(pane(), "");
    f.queue.post(frame.window(), WM_DOWNLOAD_STATUS, 0); // a stray end counts nothing below zero
    f.queue.pump();
    EXPECT_EQ(frame.running_downloads(), 0);
}

TEST(Frames, TheFocusMessageReachesTheActiveView)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // The message returns 0 whether or not a view is active; only an active view gets
    // focus_document.
    EXPECT_EQ(frame.send(WM_FOCUS_DOCUMENT), 0);
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"focus document"}));
    f.view_active = false;
    EXPECT_EQ(frame.send(WM_FOCUS_DOCUMENT), 0);
    EXPECT_EQ(f.view.calls.size(), 1u);
}

TEST(Frames, AFrameComingForwardGivesTheKeyboardToItsPage)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // The focus call reaches the view only once the queue is pumped.
    frame.ActivateFrame();
    f.queue.pump();
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"focus document"}));
}

TEST(Frames, CompletedDownloadsArePlacedFromTheirMapAndRemoved)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    auto& results = f.context.download_results;
    // All three entries share id 7 but sit in separate maps; the message kind picks the map, so
    // one id serves a click-to picture, a hyperlink picture and a pull file.
    results.set(CDownloadedPicture(7, "/w/click.gif", "http://h/click.gif", frame.window(), 1627, 1, 0));
    results.set(CDownloadedPicture(7, "/w/link.gif", "http://h/link.gif", frame.window(), 1628, 0, 0));
    results.set(CDownloadedPullfile(7, "/w/[pull name=f.zip]", "http://h/f.zip", "/w/f.gif", "http://h/f.gif",
        frame.window(), 1626, 0, 0));
    f.queue.post(frame.window(), WM_CLICKTO_PICTURE_DOWNLOADED, 7);
    f.queue.post(frame.window(), WM_HYPERLINK_PICTURE_DOWNLOADED, 7);
    f.queue.post(frame.window(), WM_PULLFILE_DOWNLOADED, 7);
    f.queue.post(frame.window(), WM_PICTURE_DOWNLOADED, 8); // not in its map: ignored
    f.queue.pump();
    // Each is put with its kind (click-to 3, hyperlink 4, pull file 2), its id, the local picture
    // and, for a pull file only, the pull path; every placed entry is then removed from its map.
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"put 3 7 /w/click.gif ", "put 4 7 /w/link.gif ",
                                "put 2 7 /w/f.gif /w/[pull name=f.zip]"}));
    EXPECT_FALSE(results.find_picture(DownloadResults::pictures::clickto, 7));
    EXPECT_FALSE(results.find_picture(DownloadResults::pictures::ordinary, 7));
    EXPECT_FALSE(results.find_pullfile(7));
}

TEST(Frames, WithoutAnEditingViewTheDownloadWaitsInItsMap)
{
    frame_fixture f;
    f.view_active = false;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    f.context.download_results.set(CDownloadedPicture(3, "/w/a.gif", "http://h/a.gif", frame.window(), 1625, 0, 0));
    f.queue.post(frame.window(), WM_PICTURE_DOWNLOADED, 3);
    f.queue.pump();
    // With no active view nothing is placed, and the entry stays in its map.
    EXPECT_TRUE(f.context.download_results.find_picture(DownloadResults::pictures::ordinary, 3));
}

TEST(Frames, BaseFontCommandAppliesFaceAndNearestSizeAndDropsUndo)
{
    frame_fixture f;
    f.context.settings.current_font = "Verdana";
    f.context.settings.size = 13;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    // Size 13 goes out as 3: the nearest of the seven sizes is 12, at index 2, sent as index + 1.
    // Undo is discarded after the font is applied, and with no view neither call is made.
    frame.ApplyFontCommand();
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"font Verdana 3", "discard undo"}));
    f.view.calls.clear();
    f.view_active = false;
    frame.ApplyFontCommand();
    EXPECT_TRUE(f.view.calls.empty());
}

TEST(Frames, CleanUpDeletesOnlyInsideTheWorkingFolderWithoutAStoredBodyOfItsKind)
{
    // The text frame keeps to the text body, the HTML-lite frame to the HTML-lite body.
    for (const int kind : {2, 1}) {
        frame_fixture f;
        auto folder = std::filesystem::path(f.test.services.locations.temp) / "work";
        std::filesystem::create_directories(folder);
        auto outside = std::filesystem::path(f.test.services.locations.temp) / "mine.htm";
        for (const auto& path : {folder / "body.txt", folder / "body.htm", outside})
            std::ofstream(path) << "x";
        bool stored = true;
        // Existence is reported only for this frame's own kind while stored is set, so the first
        // clean-up keeps the file. Once stored is false, both the .txt and the .htm body go, while
        // a path outside the working folder deletes nothing.
        f.services.doc_file_exists = [&](int asked) { return asked == kind && stored; };
        // A path counts as inside only if it starts with the folder and a slash, so a sibling
        // folder sharing the prefix stays outside.
        f.services.in_working_folder = [&](const std::string& path) { return path.rfind(folder.string() + "/", 0) == 0; };
        std::unique_ptr<CWizardFrame> frame = kind == 2 ? std::make_unique<CWizardFrame>(f.services)
                                                        : std::make_unique<CHTMLLiteWizardFrame>(f.services);
        ASSERT_TRUE(frame->LoadFrame(kind == 2 ? 132 : 131));
        frame->CleanUpDocumentFile((folder / "body.txt").string());
        EXPECT_TRUE(std::filesystem::exists(folder / "body.txt")) << kind;
        stored = false;
        frame->CleanUpDocumentFile((folder / "body.txt").string());
        EXPECT_FALSE(std::filesystem::exists(folder / "body.txt")) << kind;
        EXPECT_FALSE(std::filesystem::exists(folder / "body.htm")) << kind;
        frame->CleanUpDocumentFile((std::filesystem::path(f.test.services.locations.temp) / "mine.txt").string());
        EXPECT_TRUE(std::filesystem::exists(outside)) << kind;
    }
}

}

namespace {

TEST(Frames, AnotherDocumentsDownloadIsDroppedNotPlaced)
{
    frame_fixture f;
    f.view.serial = 5;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    auto& results = f.context.download_results;
    // Object numbers start over with each document: id 7 of the document before is not
    // this document's id 7.
    CDownloadedPicture old_picture(7, "/w/old.gif", "http://h/old.gif", frame.window(), 1625, 0, 0);
    old_picture.document_serial = 4;
    CDownloadedPullfile old_pull(7, "/w/[pull name=old.zip]", "http://h/old.zip", "/w/old.gif", "http://h/old.gif",
        frame.window(), 1626, 0, 0);
    old_pull.document_serial = 4;
    CDownloadedPicture current(8, "/w/new.gif", "http://h/new.gif", frame.window(), 1625, 0, 0);
    // The view's serial is 5, so only this entry is placed; the entries marked 4 are dropped
    // unplaced, with a trace line naming id 7.
    current.document_serial = 5;
    results.set(old_picture);
    results.set(old_pull);
    results.set(current);
    f.queue.post(frame.window(), WM_PICTURE_DOWNLOADED, 7);
    f.queue.post(frame.window(), WM_PULLFILE_DOWNLOADED, 7);
    f.queue.post(frame.window(), WM_PICTURE_DOWNLOADED, 8);
    f.queue.pump();
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"put 0 8 /w/new.gif "}));
    EXPECT_FALSE(results.find_picture(DownloadResults::pictures::ordinary, 7));
    EXPECT_FALSE(results.find_pullfile(7));
    // Placed or dropped, each handled entry leaves its map.
    EXPECT_FALSE(results.find_picture(DownloadResults::pictures::ordinary, 8));
    EXPECT_NE(f.trace().find("CWizardFrame::OnObjectDownloaded() -- download 7 of another document dropped"),
        std::string::npos);
}

TEST(Frames, CtrlKeysShownInTheMenuRunTheirCommands)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    std::vector<int> run;
    // Both handlers record their id, so the run list shows which shortcut reached which command,
    // and in what order.
    frame.commands().on_command(57603, [&](int id) { run.push_back(id); });
    frame.commands().on_command(57601, [&](int id) { run.push_back(id); });
    platform::ui::message key {};
    key.window = frame.window();
    key.id = platform::ui::WM_KEYDOWN;
    key.wparam = 'S';
    EXPECT_FALSE(frame.PreTranslateMessage(key)) << "without Ctrl a letter is typed";
    // With key 17 held, letter keydowns shown as menu shortcuts run their commands: S runs 57603
    // and O runs 57601. Q matches no item, and a key-up is never taken.
    f.queue.set_key_state(17, true);
    EXPECT_TRUE(frame.PreTranslateMessage(key));
    key.wparam = 'O';
    EXPECT_TRUE(frame.PreTranslateMessage(key));
    key.wparam = 'Q'; // no item shows Ctrl+Q
    EXPECT_FALSE(frame.PreTranslateMessage(key));
    key.id = platform::ui::WM_KEYUP;
    key.wparam = 'S';
    EXPECT_FALSE(frame.PreTranslateMessage(key));
    f.queue.set_key_state(17, false);
    EXPECT_EQ(run, (std::vector<int> {57603, 57601}));
}

TEST(Frames, ViewStatusTextGoesToTheMessagePane)
{
    frame_fixture f;
    CWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(132));
    ViewFrame& as_view_frame = frame;
    // Through the ViewFrame interface, message text goes to pane 0, and empty text clears it.
    as_view_frame.SetMessageText("Loading page...");
    EXPECT_EQ(frame.status().GetPaneText(0), "Loading page...");
    as_view_frame.SetMessageText("");
    EXPECT_EQ(frame.status().GetPaneText(0), "");
    EXPECT_EQ(as_view_frame.frame_window(), frame.window());
}

}

namespace {

TEST(Frames, TheLiteFramesFontBoxesApplyTheChoiceAndFollowTheCaret)
{
    frame_fixture f;
    CHTMLLiteWizardFrame frame(f.services);
    ASSERT_TRUE(frame.LoadFrame(131));
    EXPECT_EQ(frame.format_bar().resource_id(), IDR_FORMATTING_LITE);
    EXPECT_TRUE(frame.color_palette().created());
    auto* names = frame.format_bar().control(ID_FONT_NAME_BOX);
    auto* sizes = frame.format_bar().control(ID_FONT_SIZE_BOX);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(sizes, nullptr);
    // The face list holds more than one name, so index 1 below exists; the size box holds seven
    // entries.
    ASSERT_GT(names->items.size(), 1u);
    ASSERT_EQ(sizes->items.size(), 7u);
    // Both are flat combo boxes in the box font, painted by the bar; Escape in one whose
    // list is closed sends the keyboard back to the page.
    for (auto* box : {names, sizes}) {
        EXPECT_TRUE(box->paint && box->drawing.draw && box->key && box->drop_list) << box->id;
        EXPECT_EQ(box->font_face, "Arial");
    }
    // key returns true when it takes Escape; the focus call arrives only after the pump.
    EXPECT_TRUE(sizes->key(VK_ESCAPE));
    f.queue.pump();
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"focus document"}));
    f.view.calls.clear();

    // A chosen name goes with the unset size, a chosen size as its index + 1; each time the
    // keyboard goes back to the page.
    names->selection = 1;
    // The box id goes in the low 16 bits and CBN_SELCHANGE in the high. Size selection 4 goes out
    // with an empty face as 5, and both focus calls come after the two font calls because they
    // wait for the pump.
    frame.send(WM_COMMAND, static_cast<std::uintptr_t>(ID_FONT_NAME_BOX) | (static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16));
    sizes->selection = 4;
    frame.send(WM_COMMAND, static_cast<std::uintptr_t>(ID_FONT_SIZE_BOX) | (static_cast<std::uintptr_t>(CBN_SELCHANGE) << 16));
    f.queue.pump();
    EXPECT_EQ(f.view.calls, (std::vector<std::string> {"font " + names->items[1] + " " + std::to_string(editing::font_size_unset),
                                "font  5", "focus document", "focus document"}));

    auto update = [&frame](int id) {
        CmdUI ui;
        ui.id = id;
        frame.UpdateCommand(ui);
        return ui;
    };
    // The name box reads font state 36 and the size box state 37; size 3 selects "12", the third
    // entry, so the size is one more than the box index.
    f.view.font_states[36] = {true, names->items[0], std::nullopt};
    f.view.font_states[37] = {true, std::nullopt, 3};
    update(ID_FONT_NAME_BOX);
    update(ID_FONT_SIZE_BOX);
    EXPECT_EQ(names->selection, 0);
    EXPECT_EQ(sizes->items.at(static_cast<std::size_t>(sizes->selection)), "12");
    // The frame's idle time runs the boxes' updates, as it does the buttons'; a box the user
    // types in keeps its text.
    f.view.font_states[36].name = names->items[1];
    // Idle time updates the boxes just as update() does; once the name box has focus, the idle
    // pass keeps selection 1 even though the state names item 0.
    frame.send(WM_IDLEUPDATECMDUI);
    EXPECT_EQ(names->selection, 1);
    f.view.font_states[36].name = names->items[0];
    frame.format_bar().set_focus_control(ID_FONT_NAME_BOX);
    frame.send(WM_IDLEUPDATECMDUI);
    EXPECT_EQ(names->selection, 1);
    frame.format_bar().set_focus_control(0);
    // Text in no font of its own, or in one not listed, empties the name box.
    for (const auto& name : {std::optional<std::string>(), std::optional<std::string>("No Such Face")}) {
        names->selection = 0;
        f.view.font_states[36].name = name;
        update(ID_FONT_NAME_BOX);
        EXPECT_EQ(names->selection, -1) << name.value_or("(none)");
    }
    // A size without an entry, and a box the user is in, leave the box as it is.
    for (int size : {0, 8}) {
        // Neither 0 nor 8 matches an entry among the seven, so the selection stays at 2; 5 would
        // move it, but the box has focus.
        f.view.font_states[37].size = size;
        update(ID_FONT_SIZE_BOX);
        EXPECT_EQ(sizes->selection, 2) << size;
    }
    f.view.font_states[37].size = 5;
    frame.format_bar().set_focus_control(ID_FONT_SIZE_BOX);
    update(ID_FONT_SIZE_BOX);
    EXPECT_EQ(sizes->selection, 2);
    // A disabled command disables its box.
    f.view.font_states[36].enabled = false;
    EXPECT_FALSE(update(ID_FONT_NAME_BOX).enabled);
    EXPECT_FALSE(names->enabled);

    // The formatting-marks button goes unchecked for state 7 and checked for state 4.
    frame.set_formatting_state(7, 0);
    EXPECT_FALSE(frame.format_bar().IsButtonChecked(ID_FORMATTING_MARKS_BUTTON));
    frame.set_formatting_state(4, 0);
    EXPECT_TRUE(frame.format_bar().IsButtonChecked(ID_FORMATTING_MARKS_BUTTON));
}

}
