#include "platform/ui/gtk/main_loop.h"

#include "platform/threads/thread_queue.h"

#include <glib.h>

#include <algorithm>
#include <climits>

namespace platform::ui::gtk {

struct main_loop::queue_source {
    GSource base;
    main_loop* loop;
};

namespace {

GSourceFuncs source_functions {};

}

main_loop::main_loop(MessageQueue& queue, std::function<void()> on_dry) : queue_(queue), on_dry_(std::move(on_dry))
{
    source_functions.prepare = &main_loop::prepare;
    source_functions.check = &main_loop::check;
    source_functions.dispatch = &main_loop::dispatch;
    source_ = g_source_new(&source_functions, sizeof(queue_source));
    reinterpret_cast<queue_source*>(source_)->loop = this;
    // Posts from any thread make the queue's descriptor readable, which wakes the poll.
    const int event = platform::threads::queue_event_fd();
    if (event >= 0)
        event_tag_ = g_source_add_unix_fd(source_, event, G_IO_IN);
    g_source_set_priority(source_, G_PRIORITY_DEFAULT);
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, nullptr);
    platform::threads::set_thread_waiter([this](std::uint32_t timeout_ms) { return wait(timeout_ms); });
}

main_loop::~main_loop()
{
    platform::threads::set_thread_waiter({});
    g_source_destroy(source_);
    g_source_unref(source_);
}

bool main_loop::in_own_wait(int depth) const
{
    return !wait_depths_.empty() && wait_depths_.back() == depth;
}

bool main_loop::ready(bool own_wait) const
{
    // Our wait needs only a post; its caller chose the time to wake for the timers. A loop
    // of someone else's needs the timers too, except once the program is ending.
    if (own_wait)
        return holding_ == 0 && platform::threads::has_message();
    if (queue_.quit_pending())
        return false;
    if (platform::threads::has_message())
        return true;
    auto due = queue_.next_timer_in();
    return due && due->count() == 0;
}

int main_loop::timeout(bool own_wait) const
{
    long long wake = -1;
    if (own_wait && wait_end_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*wait_end_ - std::chrono::steady_clock::now());
        wake = std::max<long long>(left.count(), 0);
    } else if (!own_wait && !queue_.quit_pending()) {
        if (auto due = queue_.next_timer_in())
            wake = due->count();
    }
    return static_cast<int>(std::min<long long>(wake, INT_MAX));
}

int main_loop::prepare(GSource* source, int* timeout)
{
    auto& self = *reinterpret_cast<queue_source*>(source)->loop;
    // Preparing and checking run at the depth of the loop that iterates, one above its dispatches.
    const bool own = self.in_own_wait(g_main_depth() + 1);
    *timeout = self.timeout(own);
    return self.ready(own) ? TRUE : FALSE;
}

int main_loop::check(GSource* source)
{
    auto& self = *reinterpret_cast<queue_source*>(source)->loop;
    // The descriptor is emptied at every wake, so a post already taken never wakes the poll again.
    if (self.event_tag_ && (g_source_query_unix_fd(source, self.event_tag_) & G_IO_IN))
        platform::threads::clear_queue_event();
    return self.ready(self.in_own_wait(g_main_depth() + 1)) ? TRUE : FALSE;
}

int main_loop::dispatch(GSource* source, int (*)(void*), void*)
{
    auto& self = *reinterpret_cast<queue_source*>(source)->loop;
    // Inside one of our waits the wait itself returns to the queue; inside a loop of
    // someone else's, the queue's posts and timers are dispatched here.
    if (!self.in_own_wait(g_main_depth()))
        self.queue_.pump();
    return G_SOURCE_CONTINUE;
}

bool main_loop::hold_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    ++holding_;
    wait_depths_.push_back(g_main_depth() + 1);
    auto previous_end = wait_end_;
    wait_end_ = std::chrono::steady_clock::now() + limit;
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < *wait_end_) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    wait_end_ = previous_end;
    wait_depths_.pop_back();
    --holding_;
    return held;
}

bool main_loop::wait(std::uint32_t timeout_ms)
{
    if (platform::threads::has_message())
        return true;
    if (on_dry_)
        on_dry_();
    if (platform::threads::has_message())
        return true;
    auto previous_end = wait_end_;
    if (timeout_ms != platform::threads::INFINITE_WAIT)
        wait_end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    else
        wait_end_.reset();
    wait_depths_.push_back(g_main_depth() + 1);
    bool arrived = false;
    for (;;) {
        if (platform::threads::has_message()) {
            arrived = true;
            break;
        }
        if (wait_end_ && std::chrono::steady_clock::now() >= *wait_end_)
            break;
        g_main_context_iteration(nullptr, TRUE);
    }
    wait_depths_.pop_back();
    wait_end_ = previous_end;
    return arrived;
}

}
