#pragma once

// The desktop screen on GTK 3: the model stays the authority; the toolkit shows it and
// feeds the user's actions back as posts. Toolkit handlers run no program code: they post
// (post_action), and the action runs when the queue dispatches it, reading the widgets
// then. What the model changes quietly (checks, pane texts, control values) is brought to
// the widgets when the queue runs dry.

#include "platform/gfx/text_engine.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/owner_draw.h"
#include "platform/ui/screen.h"
#include "platform/ui/sys_colors.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace platform::ui::gtk {

class canvas_window;
class frame_window;
class gtk_host;
class main_loop;
class screen_pictures;

class gtk_screen final : public screen, public window_observer {
public:
    // The toolkit is open on its display.
    explicit gtk_screen(const screen_setup& setup);
    ~gtk_screen() override;
    // The one screen of the process; null before it opens and after it goes.
    static gtk_screen* current();

    UiHost& host() override;
    void attach(MessageQueue& queue) override;
    void detach() override;
    std::shared_ptr<clipboard::system_clipboard> clipboard() override { return clipboard_; }
    bool interactive() const override;
    void idle() override;

    void created(window_id window, const window_options& options) override;
    void destroyed(window_id window) override;
    void shown(window_id window, bool visible) override;
    void moved(window_id window, const rect& bounds) override;
    void enabled(window_id window, bool enabled) override;
    void text_changed(window_id window, const std::string& text) override;
    void painted(window_id window) override;
    void brought_to_front(window_id window) override;
    void frame_created(FrameWnd& frame) override;
    void frame_destroyed(FrameWnd& frame) override;

    // The queue attached; null before attach and after detach.
    MessageQueue* queue() const { return queue_; }
    // Runs the action when the queue next dispatches, in order with its other posts.
    void post_action(std::function<void()> action);
    // Wakes the queue's wait, so that what waits for an answer of the toolkit's (a flag its
    // handler set) looks again.
    void wake() { post_action([] {}); }
    // A window of the toolkit shown modal over the others: its model is brought to it when
    // the queue runs dry, innermost last.
    void push_modal(GtkWidget* window, std::function<void()> reconcile);
    void pop_modal(GtkWidget* window);
    // The window a new modal window stands over: the innermost modal, else the frame in
    // front, else the main frame.
    GtkWindow* parent_window() const;
    // Whether a modal window other than the widget's own window is up.
    bool modal_over(GtkWidget* widget) const;
    frame_window* frame(window_id window) const;

    const std::string& resources() const { return setup_.resources; }
    const strings::string_table& strings() const { return setup_.strings; }
    const env::environment& environment() const { return setup_.environment; }
    // The dialog font's base units, from the desktop's interface font.
    dialog_base_units base_units() const { return base_units_; }
    // What owner-drawn controls paint with.
    const paint_resources& paint() const { return *paint_; }

    // Brings the model to the widgets: frames, bars, running dialogs, the wait cursor.
    void reconcile();
    // The model brought to the widgets, then the window laid out and drawn (the queue's
    // posts wait meanwhile); false when it was not drawn within the limit.
    bool draw_now(GtkWidget* window);
    // A picture of the window for a run that saves them (TALVERIN_SCREENS), once drawn.
    void save_picture(GtkWidget* window, const std::string& name);

private:
    struct window_info {
        window_id owner = 0;
        bool popup = false;
        bool service = false;
    };
    struct modal {
        GtkWidget* window;
        std::function<void()> reconcile;
    };

    void run_actions();
    void show_child_canvases();
    // Pictures of the frames shown and laid out since the last.
    void picture_frames();

    screen_setup setup_;
    dialog_base_units base_units_;
    std::unique_ptr<gfx::text_engine> text_;
    system_colors colors_;
    std::unique_ptr<paint_resources> paint_;
    std::unique_ptr<screen_pictures> pictures_;
    std::shared_ptr<clipboard::system_clipboard> clipboard_;
    std::unique_ptr<gtk_host> host_;
    MessageQueue* queue_ = nullptr;
    std::unique_ptr<main_loop> loop_;
    window_id action_window_ = 0;
    std::vector<std::function<void()>> actions_;
    std::map<window_id, window_info> windows_;
    std::map<window_id, std::unique_ptr<frame_window>> frames_;
    std::map<window_id, std::unique_ptr<canvas_window>> canvases_;
    std::vector<modal> modals_;
    int shown_wait_cursor_ = 0;
    // The number of modal windows up when the reconciling under way began; none when none is.
    std::optional<std::size_t> reconciling_below_;
};

}
