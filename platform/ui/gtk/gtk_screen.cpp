/*
 * Mirrors the message queue's window model on GTK widgets and carries toolkit events back through
 * the queue. The queue reports each window change through the observer calls (created, shown,
 * moved and the rest); these make a canvas_window for pop-ups and child windows, and update the
 * frame_window that frame_created made for each frame. Toolkit handlers hand their work to
 * post_action, which stores the function and posts action_message to a hidden service window, so
 * the work runs in order with the queue's other posts. reconcile is the main loop's callback: it
 * pushes quiet model changes into frames, child canvases, running dialogs and the cursor, then
 * takes pictures when they are on. attach must come before any of this, and detach undoes it in
 * reverse.
 */
#include "platform/ui/gtk/gtk_screen.h"

#include "platform/ui/gtk/canvas_window.h"
#include "platform/ui/gtk/frame_window.h"
#include "platform/ui/gtk/gtk_clipboard.h"
#include "platform/ui/gtk/gtk_host.h"
#include "platform/ui/gtk/gtk_util.h"
#include "platform/ui/gtk/main_loop.h"
#include "platform/ui/gtk/pictures.h"
#include "platform/ui/popup_menu.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace platform::ui::gtk {

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object,
// so current() is null before the first screen opens and after it goes.
gtk_screen* the_screen = nullptr;

// The one message the action window handles; each one posted runs a single stored action.
constexpr std::uint32_t action_message = WM_USER + 0x7B01;

// The longest a picture waits for its window to be laid out and drawn: on a loaded machine the
// web process that paints a frame's page may take many seconds to start.
constexpr std::chrono::seconds picture_wait {60};

// The variable's value, or an empty string when the environment does not hold the name.
std::string setting(const env::environment& environment, const char* name)
{
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

// The dialog font's base units: the desktop's interface font, as the widgets show it.
dialog_base_units measure_base_units()
{
    // The label is sunk so this function owns it without a parent, and is released once measured;
    // its layout and Pango context carry the interface font as a label would show it.
    GtkWidget* label = g_object_ref_sink(gtk_label_new(nullptr));
    PangoLayout* layout = gtk_widget_create_pango_layout(label, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0;
    int height = 0;
    // The width is that of all 52 letters together; base_units_from is given this whole width
    // along with the font height.
    pango_layout_get_pixel_size(layout, &width, &height);
    PangoContext* context = gtk_widget_get_pango_context(label);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    // Ascent plus descent, converted from Pango units to pixels: the font's line height rather
    // than the layout's measured height.
    const int font_height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(layout);
    g_object_unref(label);
    return base_units_from(width, font_height);
}

}

// The initialiser list measures the base units and makes the text engine before the body builds
// the paint resources that use them. The picture store takes its folder from TALVERIN_SCREENS.
gtk_screen::gtk_screen(const screen_setup& setup)
    : setup_(setup), base_units_(measure_base_units()), text_(gfx::make_system_text_engine()),
      pictures_(std::make_unique<screen_pictures>(setting(setup.environment, "TALVERIN_SCREENS")))
{
    the_screen = this;
    const std::string bitmaps = setup_.resources + "/bitmaps";
    // The loader captures the bitmaps folder by value, and it reads colors_ at each load.
    paint_ = std::make_unique<paint_resources>(paint_resources {*text_, colors_,
        [this, bitmaps](int id) { return LoadSysColorBitmap(bitmaps, id, colors_); }});
    clipboard_ = std::make_shared<gtk_clipboard>(*this);
    // The host is scripted whenever TALVERIN_HEADLESS_ANSWERS is present, whatever its value.
    host_ = std::make_unique<gtk_host>(*this, setup_.environment.count("TALVERIN_HEADLESS_ANSWERS") != 0);
}

gtk_screen::~gtk_screen()
{
    // Detach runs while host_ still exists, because detach calls the host's set_ui_queue.
    detach();
    host_.reset();
    if (the_screen == this)
        the_screen = nullptr;
}

gtk_screen* gtk_screen::current() { return the_screen; }

UiHost& gtk_screen::host() { return *host_; }

// A scripted host means no one is at the screen, so the screen is interactive exactly when answers
// are not scripted.
bool gtk_screen::interactive() const { return !host_->scripted(); }

void gtk_screen::attach(MessageQueue& queue)
{
    // A second attach does nothing while a queue is attached; detach must come first to move to
    // another queue.
    if (queue_)
        return;
    queue_ = &queue;
    host_->set_ui_queue(&queue);
    // Falls back to 1024 by 768 at the origin when the display has no primary monitor and no first
    // one. The work area is handed on as left, top, right and bottom. For example, 0,27 with 1920
    // by 1053 becomes 0,27,1920,1080.
    GdkRectangle area {0, 0, 1024, 768};
    if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default()))
        gdk_monitor_get_workarea(monitor, &area);
    else if (GdkMonitor* first = gdk_display_get_monitor(gdk_display_get_default(), 0))
        gdk_monitor_get_workarea(first, &area);
    queue.set_screen({area.x, area.y, area.x + area.width, area.y + area.height});
    window_options options;
    options.service = true;
    options.text = "screen actions";
    // The action window is a service window, so created records it but gives it no canvas.
    options.handler = [this](const message& received) -> std::intptr_t {
        if (received.id == action_message)
            run_actions();
        return 0;
    };
    action_window_ = queue.create_window(std::move(options));
    queue.set_observer(this);
    // The observer is set before the loop starts, and the loop calls reconcile when the queue runs
    // dry.
    loop_ = std::make_unique<main_loop>(queue, [this] { reconcile(); });
}

void gtk_screen::detach()
{
    if (!queue_)
        return;
    // The loop goes first: what follows never dispatches the queue from the toolkit.
    loop_.reset();
    // Modal entries, canvases and frames go before the observer is cleared and the action window
    // destroyed.
    modals_.clear();
    canvases_.clear();
    frames_.clear();
    queue_->set_observer(nullptr);
    if (action_window_ != 0)
        queue_->destroy_window(action_window_);
    action_window_ = 0;
    // Actions still stored are dropped without running.
    actions_.clear();
    windows_.clear();
    host_->set_ui_queue(nullptr);
    queue_ = nullptr;
    // clipboard_ always holds the gtk_clipboard the constructor made, which is why the static_cast
    // holds.
    static_cast<gtk_clipboard&>(*clipboard_).store();
}

void gtk_screen::post_action(std::function<void()> action)
{
    // With no attached queue the action is dropped rather than kept. Each action adds one post,
    // and run_actions takes one action per post, so actions run first in, first out.
    if (!queue_ || action_window_ == 0)
        return;
    actions_.push_back(std::move(action));
    queue_->post(action_window_, action_message);
}

void gtk_screen::run_actions()
{
    if (actions_.empty())
        return;
    // The action is moved out and erased before it runs, so an action that posts more or
    // dispatches the queue again sees a list that is already up to date.
    auto action = std::move(actions_.front());
    actions_.erase(actions_.begin());
    action();
}

void gtk_screen::push_modal(GtkWidget* window, std::function<void()> reconcile)
{
    modals_.push_back({window, std::move(reconcile)});
}

void gtk_screen::pop_modal(GtkWidget* window)
{
    // Every entry for the window is erased, so a window pushed twice goes with a single pop.
    modals_.erase(std::remove_if(modals_.begin(), modals_.end(), [window](const modal& m) { return m.window == window; }),
        modals_.end());
}

bool gtk_screen::modal_over(GtkWidget* widget) const
{
    GtkWidget* own = gtk_widget_get_toplevel(widget);
    // True when any modal other than the widget's own toplevel is up. A widget inside the
    // innermost modal still gets true when another modal lies beneath it.
    return std::any_of(modals_.begin(), modals_.end(), [own](const modal& m) { return m.window != own; });
}

GtkWindow* gtk_screen::parent_window() const
{
    // The last modal pushed is the innermost, so a dialog opened from a dialog stands over it.
    if (!modals_.empty())
        return GTK_WINDOW(modals_.back().window);
    if (queue_) {
        // The frame the user works in (another document's editor in front of the main
        // frame), so what a command of its asks stands over it and gives the focus back to it.
        for (const window_id window : {queue_->foreground_window(), queue_->main_window()}) {
            if (auto* shown = frame(window); shown && gtk_widget_get_visible(shown->window()))
                return GTK_WINDOW(shown->window());
        }
    }
    // When neither the foreground frame nor the main frame is visible, this picks the frame with
    // the lowest window id, shown or not; it is null when there are no frames.
    return frames_.empty() ? nullptr : GTK_WINDOW(frames_.begin()->second->window());
}

frame_window* gtk_screen::frame(window_id window) const
{
    auto found = frames_.find(window);
    return found == frames_.end() ? nullptr : found->second.get();
}

void gtk_screen::created(window_id window, const window_options& options)
{
    // Every window is recorded, including those given no canvas here, so show_child_canvases can
    // later find child windows by their owner.
    windows_[window] = {options.owner, options.popup, options.service};
    // A pop-up menu's window is shown by its frame's menus, which print its picture.
    if (!options.popup || options.service || options.class_name == PopupMenu::window_class)
        return;
    // A pop-up's canvas stands over its owner's frame when the owner has one; otherwise it stands
    // over the window a new modal would stand over.
    GtkWindow* owner = nullptr;
    if (auto* frame_of_owner = frame(options.owner))
        owner = GTK_WINDOW(frame_of_owner->window());
    canvases_[window] = std::make_unique<canvas_window>(*this, window, owner ? owner : parent_window());
}

void gtk_screen::destroyed(window_id window)
{
    canvases_.erase(window);
    windows_.erase(window);
}

void gtk_screen::shown(window_id window, bool visible)
{
    // Canvases are checked before frames. A window that is neither, such as a child not yet given
    // a canvas, is ignored.
    if (auto found = canvases_.find(window); found != canvases_.end())
        found->second->show(visible);
    else if (auto* shown_frame = frame(window))
        shown_frame->show(visible);
}

void gtk_screen::moved(window_id window, const rect& bounds)
{
    if (auto found = canvases_.find(window); found != canvases_.end())
        found->second->place(bounds);
    else if (auto* moved_frame = frame(window))
        moved_frame->place(bounds);
}

void gtk_screen::enabled(window_id window, bool enabled)
{
    // Only frames follow the model's enabled state.
    if (auto* disabled = frame(window))
        gtk_widget_set_sensitive(disabled->window(), enabled);
}

void gtk_screen::text_changed(window_id window, const std::string& text)
{
    if (auto* titled = frame(window))
        titled->set_title(text);
}

void gtk_screen::painted(window_id window)
{
    if (auto found = canvases_.find(window); found != canvases_.end())
        found->second->redraw();
}

void gtk_screen::brought_to_front(window_id window)
{
    // The frame is presented only when it is visible, not already active and no modal is up, so
    // bringing a frame forward never raises it over a running dialog.
    if (auto* front = frame(window); front && gtk_widget_get_visible(front->window())
        && !gtk_window_is_active(GTK_WINDOW(front->window())) && modals_.empty())
        gtk_window_present(GTK_WINDOW(front->window()));
}

void gtk_screen::frame_created(FrameWnd& made)
{
    auto& shown = frames_[made.window()];
    shown = std::make_unique<frame_window>(*this, made);
    // The frame is shown at once if the queue already has it visible, because an earlier shown()
    // call found no frame under this id.
    if (queue_ && queue_->is_visible(made.window()))
        shown->show(true);
}

void gtk_screen::frame_destroyed(FrameWnd& gone)
{
    frames_.erase(gone.window());
}

void gtk_screen::show_child_canvases()
{
    // created makes canvases only for pop-ups, so a child window gets its canvas here, on some
    // reconcile after its owner has a frame. A child that is one of that frame's control bars is
    // skipped. The canvas sits in the frame's view slot.
    for (const auto& [child, info] : windows_) {
        if (info.popup || info.service || canvases_.count(child) != 0)
            continue;
        auto* owner = frame(info.owner);
        if (!owner)
            continue;
        const auto& bars = owner->frame().bars();
        // The id is copied because a C++17 lambda cannot capture a structured binding.
        const window_id id = child;
        const bool bar = std::any_of(bars.begin(), bars.end(), [id](const ControlBar* b) { return b->window() == id; });
        if (!bar)
            canvases_[child] = std::make_unique<canvas_window>(*this, child, owner->view_slot());
    }
}

void gtk_screen::reconcile()
{
    // Not again inside itself, unless a modal window has come up meanwhile: a command the
    // queue dispatched while a frame's update waited (a clipboard read) runs its dialog
    // there, and that dialog must still follow its model.
    if (!queue_ || reconciling_below_ == modals_.size())
        return;
    // Example: an outermost call finds no modals, sets the mark to 0 and sends idle updates, which
    // run only while outer is empty. If an update then opens a dialog, a nested call sees 1 modal,
    // not 0, so it runs; within that call, further calls with one modal return at once.
    const auto outer = reconciling_below_;
    reconciling_below_ = modals_.size();
    // The ids are copied first, because an update may close frames and so change frames_.
    std::vector<window_id> shown_frames;
    for (const auto& entry : frames_)
        shown_frames.push_back(entry.first);
    for (const window_id id : shown_frames) {
        // Toolbar buttons follow their commands' updates, as the frame's idle time does; an
        // update already under way below is not begun again.
        if (auto* shown = frame(id); shown && !outer)
            guarded("idle update", [shown] { shown->frame().send(WM_IDLEUPDATECMDUI); });
        // An update may dispatch the queue (a clipboard read waits on it), which may have
        // closed the frame: it is looked up again.
        if (auto* shown = frame(id))
            shown->reconcile();
    }
    show_child_canvases();
    // The loop runs over a copy, because a dialog's reconcile may push or pop modals.
    for (const auto& shown : std::vector<modal>(modals_)) {
        if (shown.reconcile)
            guarded("dialog reconcile", shown.reconcile);
    }
    // The cursor is touched only when the wait count crosses zero. Going from 0 to 2 sets the wait
    // cursor once, 2 to 1 does nothing, and 1 to 0 restores the default (a null cursor).
    const int waiting = host_->wait_cursor_count() > 0 ? 1 : 0;
    if (waiting != shown_wait_cursor_) {
        shown_wait_cursor_ = waiting;
        GdkCursor* cursor = waiting ? gdk_cursor_new_from_name(gdk_display_get_default(), "wait") : nullptr;
        for (auto& [window, shown] : frames_) {
            if (GdkWindow* under = gtk_widget_get_window(shown->window()))
                gdk_window_set_cursor(under, cursor);
        }
        if (cursor)
            g_object_unref(cursor);
    }
    // The mark is restored before pictures are taken, so a reconcile that saving starts through
    // draw_now runs in full.
    reconciling_below_ = outer;
    picture_frames();
}

void gtk_screen::picture_frames()
{
    if (!pictures_->on())
        return;
    for (auto& [window, shown] : frames_) {
        if (!shown->pictured() && shown->settled()) {
            // Marked before saving, because saving reconciles again, which calls picture_frames,
            // and the frame would otherwise be saved twice.
            shown->set_pictured();
            save_picture(shown->window(), "frame-" + std::to_string(shown->frame().resource_id()));
        }
    }
}

void gtk_screen::idle()
{
    // With pictures on, the loop is held for each visible frame not yet pictured, until it settles
    // or picture_wait passes. The second reconcile then pictures the frames that settled.
    reconcile();
    if (!loop_ || !pictures_->on())
        return;
    // A frame shown but not yet laid out is given the time to be, so it is pictured before the run ends.
    for (auto& [window, shown] : frames_) {
        auto* frame = shown.get();
        if (!frame->pictured() && gtk_widget_get_visible(frame->window()))
            loop_->hold_until([frame] { return frame->settled(); }, picture_wait);
    }
    reconcile();
}

bool gtk_screen::draw_now(GtkWidget* window)
{
    reconcile();
    // False without a loop, or for a hidden window, which would never draw.
    if (!loop_ || !gtk_widget_get_visible(window))
        return false;
    bool drawn = false;
    // The handler is connected after the default one, so the flag turns true only once the window
    // has drawn. It is disconnected before drawn goes out of scope.
    const gulong watching = g_signal_connect_data(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return FALSE;
    }), &drawn, nullptr, G_CONNECT_AFTER);
    gtk_widget_queue_draw(window);
    const bool done = loop_->hold_until([&drawn] { return drawn; }, picture_wait);
    g_signal_handler_disconnect(window, watching);
    return done;
}

void gtk_screen::save_picture(GtkWidget* window, const std::string& name)
{
    if (!pictures_->on())
        return;
    // The result of draw_now is not checked: a window that did not draw in time is saved as it
    // stands.
    draw_now(window);
    pictures_->save(window, name);
}

}
