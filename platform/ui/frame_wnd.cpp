/*
 * Runs a frame window on the message queue: LoadFrame makes the window with a handler that feeds
 * WindowProc, which dispatches creation, commands, sizes, timers, status prompts, idle updates and
 * the final destroy to the frame's virtual hooks. Commands go through the route in the order view,
 * document, the frame's own router, then application, and UpdateCommand asks the same order for
 * state; accelerators, the idle toolbar pass and menu popups all use it. Control bars are attached
 * through CreateBar, kept by pointer in bars_ and placed by RecalcLayout, which also fixes the
 * view's client area. When the window is destroyed, the on_destroyed hook clears window_ and
 * detaches each bar, so later calls that check window_ do nothing.
 */
#include "platform/ui/frame_wnd.h"

#include "platform/strings/string_table.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Splits a resource string at its first newline. With no newline, the whole text is the first half
// and the second half is empty; for example "Open a file\nOpen" gives "Open a file" and "Open".
std::string half_of(const std::string& text, bool second)
{
    auto newline = text.find('\n');
    if (newline == std::string::npos)
        return second ? std::string() : text;
    return second ? text.substr(newline + 1) : text.substr(0, newline);
}

}

FrameWnd::FrameWnd(MessageQueue& queue, const strings::string_table& strings, const MenuResources& menus)
    : queue_(queue), strings_(strings), menus_(menus)
{
}

FrameWnd::~FrameWnd()
{
    // The bars belong to the derived frame and are gone by now; only the window is left.
    bars_.clear();
    status_bar_ = nullptr;
    // Does nothing when the window is already gone, because window_ is 0 then. Otherwise the
    // on_destroyed hook runs during this call, but bars_ is already empty, so no bar is touched.
    DestroyWindow();
}

bool FrameWnd::LoadFrame(unsigned resource_id)
{
    // A frame loads once; a second call while its window stands fails and changes nothing.
    if (window_ != 0)
        return false;
    resource_id_ = resource_id;
    menu_ = menus_.make(static_cast<int>(resource_id));
    window_options options;
    options.bounds = {0, 0, 800, 600};
    options.text = strings_.text(resource_id);
    // Only the part before the first newline is the title; for example "Editor\nDocument" gives
    // "Editor".
    if (auto newline = options.text.find('\n'); newline != std::string::npos)
        options.text.resize(newline);
    title_ = options.text;
    // The handler captures this, so the frame must outlive its window. WindowProc is virtual, so
    // derived frames get every message.
    options.handler = [this](const message& received) -> std::intptr_t {
        if (received.id == WM_CREATE)
            window_ = received.window; // the handler runs before create_window returns
        return WindowProc(received);
    };
    // Runs when the queue destroys the window. Each bar keeps its id and styles but loses its
    // window handle, and then notify_closed follows.
    options.on_destroyed = [this] {
        if (auto* observer = queue_.observer())
            observer->frame_destroyed(*this);
        window_ = 0;
        for (auto* bar : bars_)
            bar->attach(0, bar->id(), bar->style(), bar->bar_style(), false);
        notify_closed();
    };
    window_id made = queue_.create_window(std::move(options));
    // A zero result means creation failed, for example because OnCreate refused. WM_CREATE may
    // already have set window_, so it is reset here.
    if (made == 0) {
        window_ = 0;
        return false;
    }
    window_ = made;
    // A frame opened beside the main window (another document's editor) leaves it the main one.
    if (queue_.main_window() == 0)
        queue_.set_main_window(made);
    if (auto* observer = queue_.observer())
        observer->frame_created(*this);
    return true;
}

void FrameWnd::ActivateFrame()
{
    if (window_ == 0)
        return;
    queue_.show_window(window_, true);
    queue_.bring_to_front(window_);
}

std::intptr_t FrameWnd::WindowProc(const message& received)
{
    switch (received.id) {
    case WM_CREATE:
        return OnCreate();
    case WM_COMMAND: {
        // A menu item (code 0) or an accelerator (code 1); an accelerator's command may have
        // been disabled since its menu was last shown. Controls' notifications are no commands.
        const int id = static_cast<int>(received.wparam & 0xFFFF);
        // The low word of wparam is the command id and the high word is the notification code; for
        // example 0x0001E100 is accelerator code 1 for id 0xE100.
        const auto code = (received.wparam >> 16) & 0xFFFF;
        if (code > 1)
            return 0;
        if (code == 1) {
            CmdUI ui;
            ui.id = id;
            UpdateCommand(ui);
            if (!ui.enabled)
                return 0;
        }
        OnCommand(id);
        return 0;
    }
    case WM_SIZE:
        // lparam packs the client width in its low word and the height in its high word; for
        // example 0x02580320 is 800 by 600.
        OnSize(static_cast<int>(received.lparam & 0xFFFF), static_cast<int>((received.lparam >> 16) & 0xFFFF));
        return 0;
    case WM_TIMER:
        OnTimer(received.wparam);
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SETMESSAGESTRING:
        if (status_bar_ && status_bar_->created()) {
            // A string id, or none with the text itself in lparam, or neither: the idle text.
            int id = static_cast<int>(received.wparam);
            // When wparam is 0, lparam is read as a NUL-terminated text pointer; a zero lparam
            // then falls through to the idle string.
            const auto* text = reinterpret_cast<const char*>(received.lparam);
            status_bar_->SetPaneText(0, id != 0 ? GetMessageString(id)
                    : text      ? std::string(text)
                                : strings_.text(AFX_IDS_IDLEMESSAGE));
        }
        return 0;
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        return 0;
    case WM_NCDESTROY:
        PostNcDestroy();
        return 0;
    default:
        return 0;
    }
}

std::intptr_t FrameWnd::send(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    // Without a window the message is dropped and 0 is returned.
    if (window_ == 0)
        return 0;
    return queue_.send(window_, id, wparam, lparam);
}

bool FrameWnd::OnClose()
{
    // may_close runs first, and the document's PreCloseFrame can still refuse. Only after both
    // agree is the document closed and the window destroyed.
    if (!may_close())
        return false;
    if (auto* document = GetActiveDocument()) {
        if (!document->PreCloseFrame())
            return false;
        document->OnCloseDocument();
    }
    return DestroyWindow();
}

bool FrameWnd::DestroyWindow()
{
    if (window_ == 0)
        return false;
    return queue_.destroy_window(window_);
}

bool FrameWnd::CreateBar(ControlBar& bar, int id, unsigned style, unsigned bar_style, bool visible)
{
    if (window_ == 0)
        return false;
    // The handler captures the bar by reference, so the bar must stay alive while its window
    // exists.
    window_id made = MakeBarWindow(id, visible, [&bar](const message& received) { return bar.WindowProc(received); });
    if (made == 0)
        return false;
    bar.attach(made, id, style, bar_style, visible);
    // Creating a bar again reattaches it without listing it twice, which keeps the creation order.
    if (std::find(bars_.begin(), bars_.end(), &bar) == bars_.end())
        bars_.push_back(&bar);
    return true;
}

void FrameWnd::DestroyBar(ControlBar& bar)
{
    if (bar.created())
        queue_.destroy_window(bar.window());
    // The bar is detached even if it had no window. The layout is then redone so the room it took
    // goes back to the view.
    bar.attach(0, bar.id(), bar.style(), bar.bar_style(), false);
    std::erase(bars_, &bar);
    RecalcLayout();
}

window_id FrameWnd::MakeBarWindow(int id, bool visible, window_handler handler)
{
    window_options options;
    options.owner = window_;
    options.visible = visible;
    options.text = std::to_string(id);
    options.handler = std::move(handler);
    return queue_.create_window(std::move(options));
}

void FrameWnd::RecalcLayout()
{
    if (window_ == 0)
        return;
    auto bounds = queue_.bounds(window_);
    // Layout works in client coordinates, with the origin at the frame's top-left.
    rect client {0, 0, bounds.width(), bounds.height()};
    // Bars held in a rebar band are placed by their rebar.
    auto in_band = [this](const ControlBar* bar) {
        for (const auto* other : bars_) {
            if (const auto* rebar = dynamic_cast<const ReBar*>(other); rebar && rebar->band_of(*bar) >= 0)
                return true;
        }
        return false;
    };
    for (auto* bar : bars_) {
        if (!bar->created() || !bar->visible() || bar->floating() || in_band(bar))
            continue;
        int height = bar->docked_height();
        // Top bars stack downward from client.top and bottom bars stack upward from client.bottom,
        // each one shrinking what is left. For example, in a 600-high frame, a 26-high top toolbar
        // and a 20-high bottom status bar leave rows 26 to 580.
        if (bar->bar_style() & CBRS_ALIGN_BOTTOM) {
            bar->set_place({client.left, client.bottom - height, client.right, client.bottom});
            client.bottom -= height;
        } else {
            bar->set_place({client.left, client.top, client.right, client.top + height});
            client.top += height;
        }
        if (const auto* rebar = dynamic_cast<const ReBar*>(bar)) {
            int top = bar->place().top;
            // Each visible band gets its bar's height plus 4, with 2 of padding above and below.
            // For example, bands of 22 and 24 starting at top 0 get rows 2–24 and 28–52. The
            // rebar's own share of the client area comes from its docked_height, not from this
            // sum.
            for (const auto& band : rebar->bands()) {
                if (!band.bar->visible())
                    continue;
                int band_height = band.bar->docked_height() + 4;
                band.bar->set_place({client.left, top + 2, client.right, top + band_height - 2});
                top += band_height;
            }
        }
    }
    // The space left once the bars are placed.
    view_place_ = client;
}

void FrameWnd::ShowControlBar(ControlBar& bar, bool show)
{
    // Visibility is recorded even for a bar without a window, so RecalcLayout treats it
    // consistently once the bar is created.
    bar.set_visible(show);
    if (bar.created())
        queue_.show_window(bar.window(), show);
    RecalcLayout();
}

rect FrameWnd::client_to_screen(const rect& place) const
{
    // Without a window the origin is 0,0, and the rect comes back unchanged.
    auto origin = window_ != 0 ? queue_.bounds(window_) : rect {};
    return {place.left + origin.left, place.top + origin.top, place.right + origin.left, place.bottom + origin.top};
}

std::vector<const ToolBar*> FrameWnd::toolbars() const
{
    std::vector<const ToolBar*> found;
    for (const auto* bar : bars_) {
        if (const auto* toolbar = dynamic_cast<const ToolBar*>(bar))
            found.push_back(toolbar);
    }
    return found;
}

bool FrameWnd::OnCommand(int id)
{
    // Both targets are asked of this frame on every call, so a change of active view or document
    // takes effect at once. An empty function or a null router is skipped.
    for (const auto& target : {route_.view, route_.document}) {
        if (auto* router = target ? target(*this) : nullptr; router && router->has_handler(id))
            return router->execute(id);
    }
    if (commands_.has_handler(id))
        return commands_.execute(id);
    // Returns false when no application router is set.
    return route_.application && route_.application->execute(id);
}

void FrameWnd::UpdateCommand(CmdUI& ui) const
{
    // The first in the route that knows the command or its state tells the state.
    const auto knows = [id = ui.id](const CommandRouter& router) { return router.has_handler(id) || router.has_update(id); };
    for (const auto& target : {route_.view, route_.document}) {
        if (auto* router = target ? target(*this) : nullptr; router && knows(*router)) {
            router->update(ui);
            return;
        }
    }
    // The frame's own router also answers when no application router is set, so every command
    // still gets a state.
    if (knows(commands_) || !route_.application) {
        commands_.update(ui);
        return;
    }
    route_.application->update(ui);
}

void FrameWnd::OnIdleUpdateCmdUI()
{
    // A frame that shows a document names it before its own title: "news - <title>".
    if (auto* document = GetActiveDocument()) {
        auto caption = document->shown_title() + " - " + title_;
        // The caption is set only when it differs, so an unchanged caption is not written again on
        // every idle pass.
        if (queue_.text(window_) != caption)
            queue_.set_text(window_, std::move(caption));
    }
    for (auto* bar : bars_) {
        auto* toolbar = dynamic_cast<ToolBar*>(bar);
        if (!toolbar || !toolbar->created())
            continue;
        // The loop runs over a copy of the buttons, so EnableButton and CheckButton changing the
        // toolbar cannot disturb it.
        for (const auto& button : std::vector<ToolBar::Button>(toolbar->buttons())) {
            if (button.style & TBSTYLE_SEP)
                continue;
            CmdUI ui;
            ui.id = button.command;
            // The current checked state goes in first, so an update handler that leaves it alone
            // keeps the button as it is.
            ui.checked = (button.state & TBSTATE_CHECKED) != 0;
            UpdateCommand(ui);
            toolbar->EnableButton(button.command, ui.enabled);
            toolbar->CheckButton(button.command, ui.checked);
        }
        // The boxes a bar carries follow their update handlers too, which set them.
        std::vector<int> boxes;
        // The ids are collected before any update runs, so handlers that change the controls do
        // not disturb the loop.
        for (const auto& control : toolbar->controls())
            boxes.push_back(control.id);
        for (int id : boxes) {
            CmdUI ui;
            ui.id = id;
            UpdateCommand(ui);
        }
    }
}

void FrameWnd::OnInitMenuPopup(MenuModel& menu) const
{
    update_menu_items(menu, [this](CmdUI& ui) { UpdateCommand(ui); });
}

std::string FrameWnd::GetMessageString(int id) const
{
    // For example, "Opens a file\nOpen" gives the prompt "Opens a file". A string with no newline
    // is the whole prompt and has no tool tip.
    return half_of(strings_.text(static_cast<unsigned>(id)), false);
}

std::string FrameWnd::GetToolTipText(int id) const
{
    return half_of(strings_.text(static_cast<unsigned>(id)), true);
}

}
