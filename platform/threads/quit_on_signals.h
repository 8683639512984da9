#pragma once

#include "platform/threads/thread_queue.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace platform::threads {

// Ctrl+C, a hang-up or a terminate ends the run as the program's own quit does: a WM_QUIT
// reaches the thread's queue, open dialogs close, running transfers stop and the work files
// go. A second such signal ends the process at once. Made before any other thread starts
// (they inherit the blocked signals, which a sigwait thread takes); children get their own
// mask from the process runner.
class quit_on_signals {
public:
    explicit quit_on_signals(thread_id target);
    ~quit_on_signals();
    quit_on_signals(const quit_on_signals&) = delete;
    quit_on_signals& operator=(const quit_on_signals&) = delete;

    // The signal that ended the run, 0 for none.
    int received() const { return received_.load(); }

private:
    void watch();

    thread_id target_;
    sigset_t signals_ {};
    std::atomic<int> received_ {0};
    std::atomic<bool> done_ {false};
    std::thread watcher_;
};

}
