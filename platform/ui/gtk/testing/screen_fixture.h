#pragma once

// Tests on the run's private display: the screen opened there with its look pinned, a
// queue attached to it, and what a test waits for without sleeping.

#include "platform/strings/string_table.h"
#include "platform/ui/gtk/gtk_screen.h"
#include "platform/ui/tick_clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform::ui::gtk::testing {

// Points the process at the run's display (the state file TALVERIN_SCREEN_STATE names)
// and pins the look: the X11 backend, Adwaita, scale 1 and font scale 1 unless the test's
// environment sets them, no accessibility bus, the test fonts (TALVERIN_SCREEN_FONTS),
// settings in memory. False, with the reason on stderr, without a display.
bool use_test_display();

// The program's staged resources (bitmaps, help pages, dialog templates).
std::string test_resources();

class screen_fixture {
public:
    explicit screen_fixture(env::environment extra = {});
    ~screen_fixture();
    screen_fixture(const screen_fixture&) = delete;
    screen_fixture& operator=(const screen_fixture&) = delete;

    gtk_screen& screen() { return static_cast<gtk_screen&>(*screen_); }
    MessageQueue& queue() { return queue_; }
    UiHost& host() { return screen_->host(); }
    const platform::strings::string_table& strings() const { return strings_; }

    // Runs the queue (and with it the screen) until the predicate holds; false when it
    // did not within the limit.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs the queue until every post so far is dispatched and the window is drawn.
    void settle(GtkWidget* window = nullptr);
    // The visible window of ours with the name; null for none.
    GtkWidget* shown_window(const std::string& name) const;
    // Runs the action on the window of the name once it is shown and drawn, from within
    // whatever wait runs then (a modal dialog's, a message box's).
    void when_shown(const std::string& name, std::function<void(GtkWidget*)> action);

private:
    platform::strings::string_table strings_;
    steady_tick_clock ticks_;
    MessageQueue queue_ {ticks_};
    std::unique_ptr<platform::ui::screen> screen_;
};

}
