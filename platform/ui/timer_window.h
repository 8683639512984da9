#pragma once

#include "platform/ui/message_queue.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform::ui {

// The timers of an object that has no window of the queue's own (an editing view): a
// hidden service window, made at the first SetTimer, carries them, so WM_TIMER comes
// through the queue on its clock as a window's does (a test's manual clock; on a screen the
// queue's wait, a GLib timeout). The window, and its timers with it, goes with the object.
class TimerWindow {
public:
    TimerWindow(MessageQueue& queue, std::function<void(std::uintptr_t timer)> on_timer);
    ~TimerWindow();
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;

    // Starts the timer, or starts it again with the new period; false when the window
    // cannot be made.
    bool SetTimer(std::uintptr_t timer, std::chrono::milliseconds period);
    void KillTimer(std::uintptr_t timer);
    // Every timer stops and the window goes.
    void KillAll();
    window_id window() const { return window_; }

private:
    MessageQueue& queue_;
    std::function<void(std::uintptr_t)> on_timer_;
    window_id window_ = 0;
};

}
