/*
 * Carries timers for an object with no window of its own: the first SetTimer makes a hidden
 * service window whose handler hands each WM_TIMER's wparam, the timer number, to the callback.
 * The window's destroy hook zeroes window_, so a later SetTimer makes a fresh window.
 */
#include "platform/ui/timer_window.h"

#include "platform/ui/messages.h"

namespace platform::ui {

TimerWindow::TimerWindow(MessageQueue& queue, std::function<void(std::uintptr_t timer)> on_timer)
    : queue_(queue), on_timer_(std::move(on_timer))
{
}

// Both handlers capture this, so the window is destroyed with the object.
TimerWindow::~TimerWindow() { KillAll(); }

bool TimerWindow::SetTimer(std::uintptr_t timer, std::chrono::milliseconds period)
{
    if (window_ == 0) {
        window_options options;
        options.service = true;
        options.class_name = "TimerWindow";
        options.handler = [this](const message& received) -> std::intptr_t {
            if (received.id == WM_TIMER && on_timer_)
                on_timer_(received.wparam);
            return 0;
        };
        options.on_destroyed = [this] { window_ = 0; };
        window_ = queue_.create_window(std::move(options));
        if (window_ == 0)
            return false;
    }
    queue_.set_timer(window_, timer, period);
    return true;
}

void TimerWindow::KillTimer(std::uintptr_t timer)
{
    if (window_ != 0)
        queue_.kill_timer(window_, timer);
}

void TimerWindow::KillAll()
{
    if (window_ != 0 && queue_.is_window(window_))
        queue_.destroy_window(window_);
    window_ = 0;
}

}
