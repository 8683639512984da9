/*
 * Gives each thread a message queue, found by numeric id in one global table. A thread gets an id
 * on first use through current_thread_id, or attaches to one reserved earlier; its thread_local
 * binding holds the queue and removes the table entry when the thread ends. Posting appends under
 * the queue's mutex, wakes condition-variable waiters and bumps an eventfd, so loops waiting on
 * descriptors wake too. A thread_waiter set for the thread takes the place of the built-in wait.
 */
#include "platform/threads/thread_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::threads {

namespace {

struct queue {
    queue() : event(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) { }
    ~queue()
    {
        if (event >= 0)
            ::close(event);
    }
    queue(const queue&) = delete;
    queue& operator=(const queue&) = delete;

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<message> messages;
    // Readable after every post, so that waits on descriptors wake for the queue too.
    int event;
};

struct queue_table {
    std::mutex mutex;
    // Queues are shared so that a poster already holding one can still push after the owning
    // thread releases its id; such a message is then never read.
    std::unordered_map<thread_id, std::shared_ptr<queue>> queues;
    thread_id last_id = 0;
};

queue_table& table()
{
    // Never destroyed: threads that end during static destruction still release their queue.
    static auto* instance = new queue_table;
    return *instance;
}

std::shared_ptr<queue> find_queue(thread_id id)
{
    auto& t = table();
    std::lock_guard guard(t.mutex);
    auto it = t.queues.find(id);
    return it == t.queues.end() ? nullptr : it->second;
}

// The calling thread's queue, released when the thread ends.
struct thread_binding {
    thread_id id = 0;
    std::shared_ptr<queue> owned;
    ~thread_binding()
    {
        if (id != 0)
            release_thread_queue(id);
    }
};

thread_local thread_binding binding;
thread_local thread_waiter own_waiter;

queue& own_queue()
{
    // Called only for its effect: it gives the thread a queue, so binding.owned is set.
    current_thread_id();
    return *binding.owned;
}

bool in_range(std::uint32_t id, std::uint32_t first, std::uint32_t last)
{
    // The range 0 to 0 matches every message id.
    return (first == 0 && last == 0) || (id >= first && id <= last);
}

}

thread_id reserve_thread_queue()
{
    auto& t = table();
    std::lock_guard guard(t.mutex);
    // Skips 0, which marks a thread with no binding, and skips ids still in use once the counter
    // wraps.
    do {
        ++t.last_id;
    } while (t.last_id == 0 || t.queues.count(t.last_id) != 0);
    t.queues.emplace(t.last_id, std::make_shared<queue>());
    return t.last_id;
}

bool attach_thread_queue(thread_id id)
{
    auto found = find_queue(id);
    if (!found)
        return false;
    // Attaching to a different id first removes the thread's old table entry; attaching to the
    // same id again keeps it.
    if (binding.id != 0 && binding.id != id)
        release_thread_queue(binding.id);
    binding.id = id;
    binding.owned = std::move(found);
    return true;
}

void release_thread_queue(thread_id id)
{
    auto& t = table();
    std::lock_guard guard(t.mutex);
    t.queues.erase(id);
}

thread_id current_thread_id()
{
    if (binding.id == 0)
        attach_thread_queue(reserve_thread_queue());
    return binding.id;
}

bool post_message(thread_id thread, const message& posted)
{
    auto target = find_queue(thread);
    if (!target)
        return false;
    {
        std::lock_guard guard(target->mutex);
        target->messages.push_back(posted);
    }
    target->arrived.notify_all();
    if (target->event >= 0) {
        std::uint64_t one = 1;
        // The eventfd counter adds up posts, and clear_queue_event resets it with one read.
        [[maybe_unused]] auto written = ::write(target->event, &one, sizeof one);
    }
    return true;
}

bool post_thread_message(thread_id thread, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    return post_message(thread, message {0, id, wparam, lparam});
}

void post_quit_message(int exit_code)
{
    post_message(current_thread_id(), message {0, WM_QUIT, static_cast<std::uintptr_t>(exit_code), 0});
}

std::optional<message> peek(std::uint32_t first, std::uint32_t last, bool remove)
{
    auto& q = own_queue();
    std::lock_guard guard(q.mutex);
    // Takes the first matching message in post order, so messages outside the range keep their
    // place.
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (!in_range(it->id, first, last))
            continue;
        message found = *it;
        // The message was copied first because erase invalidates the iterator.
        if (remove)
            q.messages.erase(it);
        return found;
    }
    return std::nullopt;
}

int queue_event_fd()
{
    return own_queue().event;
}

void clear_queue_event()
{
    std::uint64_t count = 0;
    int fd = own_queue().event;
    if (fd >= 0) {
        // The descriptor is nonblocking, so with no post since the last clear the read returns at
        // once instead of waiting.
        [[maybe_unused]] auto got = ::read(fd, &count, sizeof count);
    }
}

bool has_message()
{
    auto& q = own_queue();
    std::lock_guard guard(q.mutex);
    return !q.messages.empty();
}

void set_thread_waiter(thread_waiter waiter)
{
    own_waiter = std::move(waiter);
}

bool wait(std::uint32_t timeout_ms)
{
    if (own_waiter) {
        // A copy: the waiter may take itself away while it runs.
        auto waiter = own_waiter;
        return waiter(timeout_ms);
    }
    auto& q = own_queue();
    std::unique_lock lock(q.mutex);
    auto ready = [&] { return !q.messages.empty(); };
    // The predicate also counts messages that were queued before the wait began. A finite wait
    // returns false if nothing arrived within the timeout.
    if (timeout_ms == INFINITE_WAIT) {
        q.arrived.wait(lock, ready);
        return true;
    }
    return q.arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
}

}
