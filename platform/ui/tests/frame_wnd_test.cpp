/*
 * Tests the frame layer: text resources for toolbars and menus, pop-up placement, toolbars with
 * embedded controls, and FrameWnd running on a MessageQueue. test_frame creates a bottom status
 * bar and a top toolbar in OnCreate, and its refuse flag makes creation fail. frame_fixture gives
 * each frame test a manual clock, a queue bound to that clock, a string table and a one-menu
 * resource, all passed to test_frame. The later tests cover command routing, status prompts, idle
 * updates, layout, closing, the idle handler, and the DocManager that makes frames and views for
 * documents. The last test checks painting and canvases on a bare window.
 */
#include "platform/strings/string_table.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/testing/manual_clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <tuple>

using namespace platform::ui;

namespace {

TEST(ToolbarResources, ReadsButtonsRangesAndSeparators)
{
    // Each line reads toolbar, id, button width x height, then commands. A 0 is a separator, and
    // a-b is a range that includes both ends, so 32944-32946 expands to three ids. Lines starting
    // with # and blank lines are skipped.
    auto toolbars = ToolbarResources::parse("# palette\n"
                                            "toolbar 137 12x12 0 32944-32946 32952 0 32961\n"
                                            "\n"
                                            "toolbar 212 100x15 33040\n",
        "toolbars.txt");
    const auto* palette = toolbars.find(137);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->button_width, 12);
    EXPECT_EQ(palette->button_height, 12);
    EXPECT_EQ(palette->commands, (std::vector<int> {0, 32944, 32945, 32946, 32952, 0, 32961}));
    EXPECT_EQ(toolbars.find(212)->button_width, 100);
    EXPECT_EQ(toolbars.find(999), nullptr);
}

TEST(ToolbarResources, RefusesDamagedLinesNamingTheLine)
{
    // Each text breaks one rule, in this order: a size without x, a non-numeric id, a descending
    // range, a non-numeric command, an unknown keyword, a repeated toolbar id, a range of a
    // hundred million ids, and a zero button width.
    for (const char* text : {"toolbar 1 12 1\n", "toolbar x 1x1 1\n", "toolbar 1 1x1 5-2\n", "toolbar 1 1x1 abc\n",
             "bar 1 1x1 1\n", "toolbar 1 1x1 1\ntoolbar 1 1x1 2\n", "toolbar 1 1x1 0-99999999\n", "toolbar 1 0x5 1\n"}) {
        try {
            ToolbarResources::parse(text, "toolbars.txt");
            // Reached only if parse returned. An exception of any type other than
            // frame_resource_error escapes and fails the test.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const frame_resource_error& e) {
            // The message has to name the source as "toolbars.txt:" followed by the place of the
            // bad line.
            EXPECT_NE(std::string(e.what()).find("toolbars.txt:"), std::string::npos) << e.what();
        }
    }
}

TEST(MenuResources, NestedPopupsItemsAndSeparators)
{
    // popup opens a level that the next end closes, and indentation is not significant. separator
    // adds an entry with id 0. A backslash-t inside quotes becomes a real tab in the item text.
    auto menus = MenuResources::parse("menu 128\n"
                                      "  popup \"&View\"\n"
                                      "    popup \"&Toolbar\"\n"
                                      "      item 32837 \"&HTML Elements\"\n"
                                      "    end\n"
                                      "    separator\n"
                                      "    item 59393 \"&Status Bar\\tAlt+S\"\n"
                                      "  end\n"
                                      "end\n",
        "menus.txt");
    auto bar = menus.make(128);
    ASSERT_TRUE(bar);
    auto* view = find_submenu(*bar, "&View");
    ASSERT_NE(view, nullptr);
    // The three entries are the &Toolbar pop-up, the separator and the Status Bar item.
    ASSERT_EQ(view->count(), 3u);
    EXPECT_EQ(view->at(1).id, 0);
    EXPECT_EQ(view->at(2).text, "&Status Bar\tAlt+S");
    auto* toolbars = find_submenu(*view, "&Toolbar");
    ASSERT_NE(toolbars, nullptr);
    EXPECT_EQ(toolbars->at(0).id, 32837);
    EXPECT_EQ(find_submenu(*bar, "&Insert"), nullptr);
    EXPECT_EQ(menus.make(129), nullptr);

    // Each frame changes its own copy.
    bar->find(32837)->checked = true;
    // make builds a fresh menu on each call, so setting a check mark in one bar leaves later
    // copies unchecked.
    EXPECT_FALSE(menus.make(128)->find(32837)->checked);
}

TEST(MenuResources, RefusesUnbalancedOrUnknownEntries)
{
    // The texts break these rules in order: a menu without end, a stray end, a non-numeric item
    // id, unquoted item text, a menu inside a menu, an item outside any menu, an unknown keyword,
    // and a repeated menu id.
    for (const char* text : {"menu 1\n", "end\n", "menu 1\nitem x \"a\"\nend\n", "menu 1\nitem 5 a\nend\n",
             "menu 1\nmenu 2\nend\nend\n", "item 5 \"a\"\n", "menu 1\nfoo\nend\n", "menu 1\nend\nmenu 1\nend\n"}) {
        EXPECT_THROW(MenuResources::parse(text, "menus.txt"), frame_resource_error) << text;
    }
}

// A pop-up stays on the screen: where it was wanted when it fits, else on the other side of
// what opened it, else moved in from the edge.
TEST(PopupPlacement, APopUpIsFlippedOrMovedToStayOnTheScreen)
{
    // Rects are left, top, right, bottom. The anchor is the point or item the pop-up opens from,
    // and side says where the pop-up wants to sit relative to it.
    const rect screen {0, 0, 1280, 1024};
    const struct {
        const char* what;
        rect wanted;
        rect anchor;
        popup_side side;
        rect placed;
    } cases[] = {
        {"fits", {100, 100, 300, 400}, {100, 100, 100, 100}, popup_side::point, {100, 100, 300, 400}},
        {"point near the right", {1230, 100, 1430, 400}, {1230, 100, 1230, 100}, popup_side::point, {1030, 100, 1230, 400}},
        {"point near the bottom", {100, 900, 300, 1200}, {100, 900, 100, 900}, popup_side::point, {100, 600, 300, 900}},
        {"point in the corner", {1230, 900, 1430, 1200}, {1230, 900, 1230, 900}, popup_side::point, {1030, 600, 1230, 900}},
        {"taller than the room above and below", {100, 500, 300, 1300}, {100, 500, 100, 500}, popup_side::point, {100, 224, 300, 1024}},
        {"taller than the screen", {100, 500, 300, 1600}, {100, 500, 100, 500}, popup_side::point, {100, 0, 300, 1100}},
        {"sub-menu flips left of its menu", {1200, 300, 1400, 500}, {1000, 300, 1200, 320}, popup_side::right_of, {800, 300, 1000, 500}},
        {"sub-menu moves up, never above", {600, 950, 800, 1150}, {400, 950, 600, 970}, popup_side::right_of, {600, 824, 800, 1024}},
        {"sub-menu without room on the left", {150, 0, 1300, 100}, {10, 0, 150, 20}, popup_side::right_of, {130, 0, 1280, 100}},
        {"bar menu moves left", {1200, 30, 1400, 300}, {1200, 10, 1250, 30}, popup_side::below, {1080, 30, 1280, 300}},
        {"bar menu flips above its item", {100, 900, 300, 1100}, {100, 880, 150, 900}, popup_side::below, {100, 680, 300, 880}},
    };
    // Traces from the table. Near the right, 1230..1430 overflows 1280 and flips to end at the
    // point, giving 1030..1230. Too tall both ways, 500..1300 is moved up to end at 1024, giving
    // 224..1024. Taller than the screen, 500..1600 keeps its top at 0 and overhangs. A right_of
    // sub-menu flips to end at the anchor's left, 800..1000. With only 10 free on the left,
    // 150..1300 is shifted in by 20 instead. A below bar menu shifts left by 120 but flips above
    // its item vertically, ending at 880.
    for (const auto& c : cases)
        EXPECT_EQ(fit_popup(c.wanted, screen, c.anchor, c.side), c.placed) << c.what;
}

TEST(ToolBar, InsertControlAtPositionOrAtTheEnd)
{
    ToolbarResource resource {1, 20, 20, {10, 0, 11}};
    struct row {
        int position;
        int expected;
    };
    // Positions -1 and 7 lie outside 0..3, so the control is appended at index 3. Positions in
    // range insert there, so 0 and 2 give 0 and 2.
    for (auto [position, expected] : {row {-1, 3}, row {7, 3}, row {3, 3}, row {0, 0}, row {2, 2}}) {
        ToolBar bar;
        ASSERT_TRUE(bar.LoadToolBar(&resource));
        ToolControl box;
        box.id = 500;
        box.width = 120;
        // The control occupies a separator button whose command is the control's id and whose
        // width is the control's width.
        EXPECT_EQ(bar.insert_control(position, box), expected);
        ASSERT_EQ(bar.button_count(), 4);
        EXPECT_EQ(bar.button(expected).command, 500);
        EXPECT_EQ(bar.button(expected).style, TBSTYLE_SEP);
        EXPECT_EQ(bar.item_rect(expected).width(), 120);
        ASSERT_NE(bar.control(500), nullptr);
    }
}

TEST(ToolBar, MissingResourceLoadsNothing)
{
    ToolBar bar;
    EXPECT_FALSE(bar.LoadToolBar(nullptr));
    EXPECT_FALSE(bar.loaded());
    EXPECT_EQ(bar.button_count(), 0);
}

TEST(ToolControl, SortedBoxKeepsOrderIgnoringCase)
{
    ToolControl box;
    box.sorted = true;
    for (const char* name : {"verdana", "Arial", "courier", "Bitstream"})
        box.add_string(name);
    EXPECT_EQ(box.items, (std::vector<std::string> {"Arial", "Bitstream", "courier", "verdana"}));
    EXPECT_EQ(box.find_string_exact("courier"), 2);
    EXPECT_EQ(box.find_string_exact("Courier"), 2);
    EXPECT_EQ(box.find_string_exact("Courie"), -1);
}

// A frame with a status bar and a toolbar, for routing and layout.
class test_frame final : public FrameWnd {
public:
    using FrameWnd::FrameWnd;
    StatusBar status;
    ToolBar tools;
    ToolbarResource resource {1, 20, 22, {100, 0, 101, 102}};
    bool refuse = false;

protected:
    // refuse makes creation fail before any bar exists. Otherwise the status bar, the toolbar and
    // its buttons are made in that order, and the first failure returns -1.
    int OnCreate() override
    {
        if (refuse)
            return -1;
        if (!CreateBar(status, AFX_IDW_STATUS_BAR, 0, CBRS_ALIGN_BOTTOM, true)
            || !CreateBar(tools, AFX_IDW_TOOLBAR, 0, CBRS_ALIGN_TOP, true) || !tools.LoadToolBar(&resource))
            return -1;
        // Pane 0 is the message pane, which starts as "Ready", and pane 1 is indicator 7.
        status.SetIndicators({ID_SEPARATOR, 7}, {"Ready", "seven"});
        set_status_bar(&status);
        return 0;
    }
};

struct frame_fixture : ::testing::Test {
    platform::ui::testing::ManualClock clock;
    MessageQueue queue {clock};
    // Each entry is an id and a quoted text; a newline inside the text separates a status prompt
    // from a tooltip. 100 has both parts and 101 has only a prompt.
    platform::strings::string_table strings = platform::strings::string_table::parse(
        "57345 \"Ready\"\n100 \"Open a file\\nOpen\"\n101 \"No tip\"\n", "strings.txt");
    MenuResources menus = MenuResources::parse("menu 1\n popup \"&File\"\n  item 100 \"&Open\"\n end\nend\n", "menus.txt");
};

TEST_F(frame_fixture, LoadFrameMakesTheMainWindowWithItsMenu)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    EXPECT_TRUE(queue.is_window(frame.window()));
    EXPECT_EQ(queue.main_window(), frame.window());
    ASSERT_NE(frame.GetMenu(), nullptr);
    EXPECT_NE(frame.GetMenu()->find(100), nullptr);
    EXPECT_TRUE(queue.is_window(frame.status.window()));
}

TEST_F(frame_fixture, RefusedCreationLeavesNoWindow)
{
    test_frame frame(queue, strings, menus);
    frame.refuse = true;
    EXPECT_FALSE(frame.LoadFrame(1));
    // A refused OnCreate makes LoadFrame return false with window id 0 and no window left in the
    // queue.
    EXPECT_EQ(frame.window(), 0u);
    EXPECT_EQ(queue.window_count(), 0u);
}

TEST_F(frame_fixture, CommandsRouteViewDocumentFrameApplication)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    CommandRouter view, document, application;
    std::vector<std::string> ran;
    view.on_command(1, [&](int) { ran.push_back("view 1"); });
    document.on_command(1, 2, [&](int id) { ran.push_back("document " + std::to_string(id)); });
    frame.commands().on_command(1, 3, [&](int id) { ran.push_back("frame " + std::to_string(id)); });
    application.on_command(1, 4, [&](int id) { ran.push_back("application " + std::to_string(id)); });
    // The route is view, document, the frame's own commands, then the application. The view and
    // document are fetched through the lambdas each time a command is dispatched. The first
    // handler whose inclusive range holds the id wins: all four accept 1 but only the view runs,
    // and 5 matches nobody, so OnCommand returns false.
    frame.set_route({[&](const Frame&) { return &view; }, [&](const Frame&) { return &document; }, &application});
    for (int id : {1, 2, 3, 4})
        EXPECT_TRUE(frame.OnCommand(id));
    EXPECT_FALSE(frame.OnCommand(5));
    EXPECT_EQ(ran, (std::vector<std::string> {"view 1", "document 2", "frame 3", "application 4"}));

    // WM_COMMAND reaches the same route.
    queue.post(frame.window(), WM_COMMAND, 3);
    queue.pump();
    EXPECT_EQ(ran.back(), "frame 3");

    // A state is told by the first on the route that knows the command or only its state
    // (a box on a toolbar has an update handler and no command).
    frame.commands().on_update(6, [](CmdUI& ui) { ui.SetCheck(true); });
    application.on_command(6, [](int) { });
    CmdUI box;
    box.id = 6;
    frame.UpdateCommand(box);
    EXPECT_TRUE(box.checked);
}

TEST_F(frame_fixture, PromptsFillTheMessagePaneAndTipsAreTheSecondHalf)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    // The prompt is the text before the newline and the tooltip the text after it. Without a
    // newline, the tooltip is empty.
    EXPECT_EQ(frame.GetMessageString(100), "Open a file");
    EXPECT_EQ(frame.GetToolTipText(100), "Open");
    EXPECT_EQ(frame.GetMessageString(101), "No tip");
    EXPECT_EQ(frame.GetToolTipText(101), "");
    // With an id, the id's prompt fills pane 0. With id 0 and a pointer, pane 0 shows that text,
    // so told has to stay alive through the send. With id 0 and no pointer, pane 0 goes back to
    // "Ready".
    frame.send(WM_SETMESSAGESTRING, 100);
    EXPECT_EQ(frame.status.GetPaneText(0), "Open a file");
    const std::string told = "Connecting to server...";
    frame.send(WM_SETMESSAGESTRING, 0, reinterpret_cast<std::intptr_t>(told.c_str()));
    EXPECT_EQ(frame.status.GetPaneText(0), told);
    frame.send(WM_SETMESSAGESTRING, 0);
    EXPECT_EQ(frame.status.GetPaneText(0), "Ready");
}

TEST_F(frame_fixture, IdleUpdateEnablesAndChecksButtons)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    frame.commands().on_command(100, [](int) { });
    frame.commands().on_update(101, [](CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(true);
    });
    frame.commands().on_command(101, [](int) { });
    // Each toolbar button is updated. 100 has only a command handler, so it is enabled and
    // unchecked. 101's update handler checks it. 102 has neither handler, so it stays disabled.
    frame.send(WM_IDLEUPDATECMDUI);
    EXPECT_TRUE(frame.tools.IsButtonEnabled(100));
    EXPECT_FALSE(frame.tools.IsButtonChecked(100));
    EXPECT_TRUE(frame.tools.IsButtonChecked(101));
    EXPECT_FALSE(frame.tools.IsButtonEnabled(102)); // nobody handles it
}

TEST_F(frame_fixture, LayoutPutsTopBarsAboveAndTheStatusBarBelow)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    queue.move_window(frame.window(), {10, 20, 410, 320});
    frame.RecalcLayout();
    // The window is 400 by 300. The toolbar takes rows 0..28 and the status bar takes 280..300,
    // leaving the view 28..280. Hiding the toolbar gives its 28 rows back to the view.
    EXPECT_EQ(frame.tools.place(), (rect {0, 0, 400, 28}));
    EXPECT_EQ(frame.status.place(), (rect {0, 280, 400, 300}));
    EXPECT_EQ(frame.view_place(), (rect {0, 28, 400, 280}));
    frame.ShowControlBar(frame.tools, false);
    EXPECT_EQ(frame.view_place(), (rect {0, 0, 400, 280}));
    EXPECT_FALSE(queue.is_visible(frame.tools.window()));
    // Client coordinates are offset by the window's origin (10, 20).
    EXPECT_EQ(frame.client_to_screen({1, 2, 3, 4}), (rect {11, 22, 13, 24}));
}

TEST_F(frame_fixture, CloseAsksTheDocument)
{
    struct refusing_document final : Document {
        bool may_close = false;
        bool OnOpenDocument(const std::string&) override { return true; }
        bool PreCloseFrame() override { return may_close; }
    } document;
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    frame.set_active_document(&document);
    // While PreCloseFrame returns false, WM_CLOSE leaves the window standing. Once it returns
    // true, the frame is destroyed and its window id reset to 0.
    frame.send(WM_CLOSE);
    EXPECT_TRUE(queue.is_window(frame.window()));
    document.may_close = true;
    frame.send(WM_CLOSE);
    EXPECT_EQ(frame.window(), 0u);
    EXPECT_EQ(queue.window_count(), 0u);
}

TEST_F(frame_fixture, IdleHandlerRunsWhenNothingIsPostedAndCanEndTheLoop)
{
    test_frame frame(queue, strings, menus);
    ASSERT_TRUE(frame.LoadFrame(1));
    int idles = 0;
    queue.set_idle_handler([&] {
        ++idles;
        return frame.DestroyWindow();
    });
    queue.post(frame.window(), WM_COMMAND, 100);
    // The posted command is handled first, and then the idle handler runs once. It destroys the
    // main window, after which run returns 0.
    EXPECT_EQ(queue.run(), 0);
    EXPECT_EQ(idles, 1);
}

TEST_F(frame_fixture, DocManagerMakesTheFrameWithTheFirstDocument)
{
    struct plain_document final : Document {
        bool OnOpenDocument(const std::string&) override { return true; }
    };
    DocManager manager;
    int frames_made = 0;
    DocTemplate::Factories factories;
    factories.document = [] { return std::make_unique<plain_document>(); };
    factories.frame = [&]() -> std::unique_ptr<Frame> {
        ++frames_made;
        return std::make_unique<test_frame>(queue, strings, menus);
    };
    // The document string has seven newline-separated fields, and the fifth, .htm, is the
    // extension open_document_file matches.
    manager.AddDocTemplate(std::make_unique<DocTemplate>(1, "a\nb\nc\nd\n.htm\nf\ng", factories));
    ASSERT_EQ(manager.on_file_new(), DocManager::Outcome::opened);
    ASSERT_NE(manager.frame(), nullptr);
    EXPECT_EQ(manager.frame()->GetActiveDocument(), manager.current_document());
    auto& frame = *static_cast<FrameWnd*>(manager.frame());
    const auto own_title = queue.text(frame.window());
    frame.send(WM_IDLEUPDATECMDUI);
    // The title is rewritten only on the idle update, putting the document's name before the
    // frame's own title.
    EXPECT_EQ(queue.text(frame.window()), "Untitled - " + own_title);
    ASSERT_EQ(manager.open_document_file("/x.htm"), DocManager::Outcome::opened);
    // Opening a file reuses the frame made by on_file_new, so the frame factory was called once.
    EXPECT_EQ(frames_made, 1);
    EXPECT_EQ(manager.frame()->GetActiveDocument(), manager.current_document());
    EXPECT_TRUE(queue.is_visible(frame.window()));
    // The frame names the document it shows before its own title once it is idle.
    manager.current_document()->SetTitle("news");
    frame.send(WM_IDLEUPDATECMDUI);
    EXPECT_EQ(queue.text(frame.window()), "news - " + own_title);
}

TEST_F(frame_fixture, TheFileOfAnOpenDocumentBringsItForwardWithItsChanges)
{
    // Notes each time it is asked to let its changes go.
    struct noting_document final : Document {
        int& asked;
        explicit noting_document(int& a) : asked(a) { }
        bool OnOpenDocument(const std::string& path) override
        {
            SetPathName(path);
            return true;
        }
        bool SaveModified() override
        {
            ++asked;
            return true;
        }
    };
    int asked = 0;
    DocManager manager;
    // The two templates differ only in extension, so each file gets its own document and frame.
    // All documents count into the shared asked.
    for (const char* doc_strings : {"a\nb\nc\nd\n.htm\nf\ng", "a\nb\nc\nd\n.lite\nf\ng"}) {
        DocTemplate::Factories factories;
        factories.document = [&asked] { return std::make_unique<noting_document>(asked); };
        factories.frame = [&]() -> std::unique_ptr<Frame> { return std::make_unique<test_frame>(queue, strings, menus); };
        manager.AddDocTemplate(std::make_unique<DocTemplate>(1, doc_strings, factories));
    }
    ASSERT_EQ(manager.open_document_file("/m.htm"), DocManager::Outcome::opened);
    auto* message = manager.current_document();
    auto* message_frame = static_cast<FrameWnd*>(manager.frame());
    ASSERT_EQ(manager.open_document_file("/body.lite"), DocManager::Outcome::opened);
    auto* body = manager.current_document();
    auto* body_frame = static_cast<FrameWnd*>(manager.frame());
    body->SetModifiedFlag(true);
    asked = 0;

    // Reopening an open file, including "/./body.lite" for the same path, returns its existing
    // document and frame and brings that frame to the foreground. It never asks SaveModified, so
    // body stays modified.
    for (const auto& [path, document, frame] : {std::tuple {"/m.htm", message, message_frame},
             std::tuple {"/body.lite", body, body_frame}, std::tuple {"/./body.lite", body, body_frame}}) {
        ASSERT_EQ(manager.open_document_file(path), DocManager::Outcome::opened) << path;
        EXPECT_EQ(manager.current_document(), document) << path;
        EXPECT_EQ(manager.frame(), frame) << path;
        EXPECT_EQ(queue.foreground_window(), frame->window()) << path;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(body->IsModified());
}

TEST_F(frame_fixture, ViewKnowsItsFrameAtItsInitialUpdateAndBecomesTheActiveView)
{
    struct plain_document final : Document {
        bool OnOpenDocument(const std::string&) override { return true; }
    };
    // What a view was told: its frame, and whether it had one at its initial update. The
    // record outlives the view (a refused view goes at once).
    struct record {
        View* view = nullptr;
        Frame* frame = nullptr;
        bool framed_at_update = false;
    };
    struct probe_view final : View {
        record& seen;
        bool ready;
        probe_view(record& seen, bool ready) : seen(seen), ready(ready) { seen.view = this; }
        void AttachFrame(Frame* attached) override { seen.frame = attached; }
        bool OnInitialUpdate() override
        {
            seen.framed_at_update = seen.frame != nullptr;
            return ready;
        }
    };
    DocManager manager;
    bool next_ready = true;
    std::deque<record> made;
    DocTemplate::Factories factories;
    factories.document = [] { return std::make_unique<plain_document>(); };
    factories.frame = [&]() -> std::unique_ptr<Frame> { return std::make_unique<test_frame>(queue, strings, menus); };
    // deque::emplace_back keeps earlier records where they are, so the references held by
    // probe_view and the lookups through made.back() stay valid as more views are made.
    factories.view = [&]() -> std::unique_ptr<View> { return std::make_unique<probe_view>(made.emplace_back(), next_ready); };
    manager.AddDocTemplate(std::make_unique<DocTemplate>(1, "a\nb\nc\nd\n.htm\nf\ng", factories));

    // A view that cannot be made ready takes the frame made for it along.
    next_ready = false;
    // When OnInitialUpdate returns false, the new frame is destroyed along with the view, leaving
    // no frame and no window.
    EXPECT_EQ(manager.on_file_new(), DocManager::Outcome::failed);
    EXPECT_EQ(manager.frame(), nullptr);
    EXPECT_EQ(queue.window_count(), 0u);

    next_ready = true;
    ASSERT_EQ(manager.on_file_new(), DocManager::Outcome::opened);
    ASSERT_NE(manager.frame(), nullptr);
    EXPECT_TRUE(made.back().framed_at_update);
    EXPECT_EQ(made.back().frame, manager.frame());
    EXPECT_EQ(manager.frame()->GetActiveView(), made.back().view);

    // A refused view in a frame that shows another document leaves that frame alone.
    next_ready = false;
    // The failed view was framed at its update and then told its frame is gone. The existing frame
    // keeps the earlier view (the second-to-last record) and its current document.
    EXPECT_EQ(manager.open_document_file("/y.htm"), DocManager::Outcome::failed);
    ASSERT_NE(manager.frame(), nullptr);
    EXPECT_TRUE(made.back().framed_at_update);
    EXPECT_EQ(made.back().frame, nullptr) << "told its frame is gone";
    EXPECT_EQ(manager.frame()->GetActiveView(), made[made.size() - 2].view);
    EXPECT_EQ(manager.frame()->GetActiveDocument(), manager.current_document());
}

TEST(Documents, EachDocumentHasASerialOfItsOwn)
{
    struct plain_document final : Document {
        bool OnOpenDocument(const std::string&) override { return true; }
    };
    plain_document first;
    plain_document second;
    // A serial is never 0 and differs between documents.
    EXPECT_NE(first.serial(), 0u);
    EXPECT_NE(first.serial(), second.serial());
}

}

namespace {

TEST(WindowCanvas, InvalidateQueuesOnePaintAndTheCanvasHasTheWindowsSize)
{
    platform::ui::testing::ManualClock clock;
    MessageQueue queue(clock);
    int paints = 0;
    window_options options;
    options.bounds = {0, 0, 40, 30};
    options.handler = [&](const message& received) -> std::intptr_t {
        if (received.id == WM_PAINT)
            ++paints;
        return 0;
    };
    window_id window = queue.create_window(std::move(options));
    // Invalidating twice before a pump queues a single WM_PAINT. Once that paint is delivered, the
    // next invalidate queues another.
    EXPECT_TRUE(queue.invalidate(window));
    EXPECT_TRUE(queue.invalidate(window));
    queue.pump();
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(queue.invalidate(window)); // painted: the next change asks again
    queue.pump();
    EXPECT_EQ(paints, 2);

    auto& canvas = queue.canvas(window);
    // The canvas takes the window's size, 40 by 30, and follows a resize to 50 wide.
    EXPECT_EQ(canvas.width(), 40);
    EXPECT_EQ(canvas.height(), 30);
    EXPECT_FALSE(canvas.pixel(0, 0)); // blank: transparent
    auto picture = platform::gfx::bitmap::blank(10, 10);
    canvas.paint(picture, 0, 0);
    queue.move_window(window, {0, 0, 50, 20});
    EXPECT_EQ(queue.canvas(window).width(), 50);
    queue.destroy_window(window);
    // Once the window is destroyed, invalidate returns false and canvas throws
    // std::invalid_argument.
    EXPECT_FALSE(queue.invalidate(window));
    EXPECT_THROW(queue.canvas(window), std::invalid_argument);
}

}
