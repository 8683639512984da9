/*
 * Builds the main window around the view: a rebar holding three flat toolbars, a four-pane status
 * bar, and commands that show or hide each bar, exit, or open help and the About box. Commands the
 * frame does not handle are routed to the active view's router, when there is one. After every
 * layout change (activation, resize, a bar toggled), the frame lays itself out and then moves the
 * view into its view place. Menu messages go to the optional menu look before the default window
 * procedure.
 */
#include "imagemap/kestrom_frame.h"

#include "imagemap/kestrom_view.h"
#include "platform/strings/string_table.h"
#include "platform/ui/dialog.h"

namespace imagemap {

using namespace platform::ui;

namespace {

constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
// The two extra toolbars take the ids just after the standard toolbar's, so each bar in the rebar
// has its own id.
constexpr int AFX_IDW_TOOLBAR_TOOLS = AFX_IDW_TOOLBAR + 1;
constexpr int AFX_IDW_TOOLBAR_OBJECTS = AFX_IDW_TOOLBAR + 2;

}

CKestromFrame::CKestromFrame(KestromContext& context)
    : FrameWnd(context.queue, context.host.strings(), context.menus), context_(context)
{
    set_status_bar(&status_bar_);
    // The view's router is looked up on each command rather than stored, so a view attached later
    // is still reached; with no active view the lookup gives null.
    set_route({[this](const Frame&) -> CommandRouter* {
                   auto* shown = view();
                   return shown ? &shown->commands() : nullptr;
               },
        {}, nullptr});
    auto& router = commands();
    // Exit posts WM_CLOSE instead of closing at once, so the close is handled from the queue after
    // this command returns.
    router.on_command(ID_APP_EXIT, [this](int) { queue().post(window(), WM_CLOSE); });
    router.on_command(ID_HELP_FINDER, [this](int) { context_.host.help(0); });
    router.on_command(ID_APP_ABOUT, [this](int) {
        Dialog about(context_.dialogs.get(IDD_ABOUTBOX), context_.host);
        about.DoModal();
    });
    router.on_command(ID_VIEW_STATUS_BAR, [this](int) { toggle_bar(status_bar_); });
    router.on_command(ID_VIEW_TOOLBAR, [this](int) { toggle_bar(standard_bar_); });
    router.on_command(IDR_TOOLS, [this](int) { toggle_bar(tools_bar_); });
    router.on_command(IDR_OBJECTS, [this](int) { toggle_bar(objects_bar_); });
    // A bar's menu item is checked only while the bar exists and is shown; the captured pointers
    // are to members of this frame, so they live as long as the router.
    const std::pair<int, ControlBar*> bars[] {{ID_VIEW_STATUS_BAR, &status_bar_}, {ID_VIEW_TOOLBAR, &standard_bar_},
        {IDR_TOOLS, &tools_bar_}, {IDR_OBJECTS, &objects_bar_}};
    for (const auto& entry : bars) {
        ControlBar* bar = entry.second;
        router.on_update(entry.first, [bar](CmdUI& ui) { ui.SetCheck(bar->created() && bar->visible()); });
    }
}

CKestromFrame::~CKestromFrame()
{
    DestroyWindow();
}

CKestromView* CKestromFrame::view() const
{
    return dynamic_cast<CKestromView*>(GetActiveView());
}

bool CKestromFrame::LoadFrame(unsigned resource_id)
{
    if (!FrameWnd::LoadFrame(resource_id))
        return false;
    // Reached only when the base LoadFrame succeeds; on failure the frame returns false with no
    // size limit and no menu bar styling.
    queue().set_min_track_size(window(), min_track_width, min_track_height);
    if (context_.menu_look)
        context_.menu_look->PrepareMenuBar(window(), GetMenu());
    return true;
}

void CKestromFrame::ActivateFrame()
{
    // The title is the picture's: "logo.gif - Talverin Map Editor".
    if (const auto* document = GetActiveDocument(); document && window() != 0) {
        const auto& application = strings().text(IDS_APP_TITLE);
        queue().set_text(window(), document->GetTitle().empty() ? application : document->GetTitle() + " - " + application);
    }
    FrameWnd::ActivateFrame();
    // The layout is redone after the base activation, so the view place accounts for the bars
    // before the view is moved into it.
    RecalcLayout();
    if (auto* shown = view())
        shown->place(view_place());
}

bool CKestromFrame::make_toolbar(ToolBar& bar, int id, int resource)
{
    // The first failing step (making the bar, loading its buttons, adding it to the rebar) returns
    // false; the images are optional, so a missing image file still returns true.
    if (!CreateBar(bar, id, TBSTYLE_FLAT, CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC, true)
        || !bar.LoadToolBar(context_.toolbars.find(resource)) || !rebar_.AddBar(bar, true))
        return false;
    // The buttons' images: a strip of 16 x 16 pictures per toolbar; without one, none.
    if (!context_.bitmaps.empty()) {
        // For example, resource 128 under "res" loads "res/toolbar-128.png".
        if (auto images = ImageList::load(context_.bitmaps + "/toolbar-" + std::to_string(resource) + ".png", 16))
            bar.SetImageList(std::make_shared<const ImageList>(std::move(*images)));
    }
    return true;
}

int CKestromFrame::OnCreate()
{
    if (FrameWnd::OnCreate() == -1)
        return -1;
    if (context_.menu_look)
        context_.menu_look->EnableMenuStyle(window(), true);
    // The rebar must exist before the toolbars that are added to it; any bar that cannot be made
    // fails the creation with -1.
    if (!CreateBar(rebar_, AFX_IDW_REBAR, 0, CBRS_ALIGN_TOP, true)
        || !make_toolbar(standard_bar_, AFX_IDW_TOOLBAR, static_cast<int>(IDR_MAINFRAME))
        || !make_toolbar(tools_bar_, AFX_IDW_TOOLBAR_TOOLS, IDR_TOOLS)
        || !make_toolbar(objects_bar_, AFX_IDW_TOOLBAR_OBJECTS, IDR_OBJECTS))
        return -1;
    standard_bar_.SetWindowText("Standard");
    tools_bar_.SetWindowText("Tools");
    objects_bar_.SetWindowText("Objects");
    if (!CreateBar(status_bar_, AFX_IDW_STATUS_BAR, 0, CBRS_ALIGN_BOTTOM, true))
        return -1;
    const std::vector<int> panes {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    std::vector<std::string> texts;
    // The separator pane shows the idle message; each of the other three shows the string of its
    // own id.
    for (int pane : panes)
        texts.push_back(strings().text(pane == ID_SEPARATOR ? AFX_IDS_IDLEMESSAGE : static_cast<unsigned>(pane)));
    status_bar_.SetIndicators(panes, texts);
    RecalcLayout();
    return 0;
}

std::intptr_t CKestromFrame::WindowProc(const platform::ui::message& received)
{
    if (context_.menu_look) {
        // A message the menu look answers is not passed on to the base window procedure.
        if (auto answer = context_.menu_look->OnFrameMessage(*this, received, toolbars()))
            return *answer;
    }
    return FrameWnd::WindowProc(received);
}

void CKestromFrame::OnSize(int width, int height)
{
    FrameWnd::OnSize(width, height);
    if (auto* shown = view())
        shown->place(view_place());
}

void CKestromFrame::toggle_bar(ControlBar& bar)
{
    // Showing or hiding a bar changes the client area left over, so the view is moved to the new
    // view place.
    ShowControlBar(bar, !bar.visible());
    if (auto* shown = view())
        shown->place(view_place());
}

}
