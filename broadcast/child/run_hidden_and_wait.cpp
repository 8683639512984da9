#include "broadcast/child/run_hidden_and_wait.h"

#include <atomic>
#include <thread>

namespace broadcast {

namespace {

// The main window, and the window in front when it is another one (the frame whose command
// started the child, such as the HTML-lite editor), stay disabled for the child's life; the
// one the user was in comes back in front after it.
class disabled_window {
public:
    disabled_window(platform::ui::MessageQueue& queue)
        : queue_(queue), main_(queue.main_window()), front_(queue.foreground_window())
    {
        if (front_ == main_ || !queue_.is_window(front_))
            front_ = 0;
        for (const auto window : {main_, front_}) {
            if (window)
                queue_.enable_window(window, false);
        }
    }
    ~disabled_window()
    {
        for (const auto window : {main_, front_}) {
            if (window && queue_.is_window(window))
                queue_.enable_window(window, true);
        }
        if (front_ && queue_.is_window(front_))
            queue_.bring_to_front(front_);
        else if (queue_.is_window(main_))
            queue_.bring_to_front(main_);
    }
    disabled_window(const disabled_window&) = delete;
    disabled_window& operator=(const disabled_window&) = delete;

private:
    platform::ui::MessageQueue& queue_;
    platform::ui::window_id main_;
    platform::ui::window_id front_;
};

}

platform::process::run_result run_hidden_and_wait(platform::ui::MessageQueue& queue, platform::ui::UiHost& host,
    const std::string& program, const std::vector<std::string>& arguments)
{
    platform::process::run_result result;
    platform::process::spawn_options options;
    if (auto answers = host.take_child_answers())
        options.environment.push_back("TALVERIN_HEADLESS_ANSWERS=" + *answers);
    auto child = platform::process::child::spawn(program, arguments, options, result.error);
    if (!child)
        return result;

    disabled_window disabled(queue);
    std::atomic<bool> ended {false};
    // The waiter owns the wait for the child; the loop below only learns of its end.
    std::jthread waiter([&] {
        result = *child->wait(platform::threads::INFINITE_WAIT);
        ended.store(true, std::memory_order_release);
        ended.notify_all();
        queue.post_thread(0); // wakes the loop
    });
    auto child_ended = [&] { return ended.load(std::memory_order_acquire); };
    if (!queue.run_until(child_ended))
        ended.wait(false, std::memory_order_acquire); // a quit was taken: wait without dispatching
    waiter.join();
    return result;
}

}
