#pragma once

// The program's queue runs the toolkit's events while it sleeps: the user-interface
// thread's waits iterate the toolkit's main context until a post arrives or the wait's
// time is up, and a source of that context dispatches the queue's posts and timers
// whenever a loop the program does not own runs it (a print dialog, a drag).

#include "platform/ui/message_queue.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

typedef struct _GSource GSource;

namespace platform::ui::gtk {

class main_loop {
public:
    // `on_dry` runs each time the thread is about to sleep with nothing queued.
    main_loop(MessageQueue& queue, std::function<void()> on_dry);
    ~main_loop();
    main_loop(const main_loop&) = delete;
    main_loop& operator=(const main_loop&) = delete;

    MessageQueue& queue() const { return queue_; }
    // Runs the toolkit's events (layout, drawing) without dispatching the queue's posts,
    // until `done` holds or the limit has passed; `done`'s last answer.
    bool hold_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
    struct queue_source;
    static int prepare(GSource* source, int* timeout);
    static int check(GSource* source);
    static int dispatch(GSource* source, int (*)(void*), void*);

    bool wait(std::uint32_t timeout_ms);
    // Whether the toolkit's loop at that dispatch depth is one of our waits.
    bool in_own_wait(int depth) const;
    // Milliseconds until the source must wake: our wait's end, or in a loop of someone
    // else's the next timer; -1 for none.
    int timeout(bool own_wait) const;
    bool ready(bool own_wait) const;

    MessageQueue& queue_;
    std::function<void()> on_dry_;
    GSource* source_ = nullptr;
    void* event_tag_ = nullptr;
    // The dispatch depth of the toolkit's loop at which each of our waits (innermost last) runs.
    std::vector<int> wait_depths_;
    std::optional<std::chrono::steady_clock::time_point> wait_end_;
    int holding_ = 0; // inside hold_until: posts wait
};

}
