// The queue runs the toolkit's events while it waits: posts from other threads wake it, its
// timers keep time in nested dialogs, the program's end closes every dialog, a loop of the
// toolkit's own still dispatches the queue, and an idle screen costs nothing.

#include "platform/ui/gtk/tests/screen_test_support.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::ui::gtk {
namespace {

using testing::recording_dialog;
using testing::screen_fixture;

// The calling thread's processor time: the loop's own, not that of the process's other
// threads (the toolkit's workers may still finish what earlier tests began).
std::chrono::microseconds cpu_time()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

TEST(Loop, AWorkersPostWakesTheThreadAsleepInTheToolkit)
{
    screen_fixture fixture;
    bool arrived = false;
    window_options options;
    options.service = true;
    options.handler = [&arrived](const message& received) -> std::intptr_t {
        arrived = arrived || received.id == WM_USER + 7;
        return 0;
    };
    const auto target = fixture.queue().create_window(std::move(options));
    // The worker posts once the toolkit's loop runs inside the wait: from then on the
    // thread sleeps in its poll.
    std::mutex mutex;
    std::condition_variable asleep;
    bool waiting = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        asleep.wait(lock, [&] { return waiting; });
        fixture.queue().post(target, WM_USER + 7);
    });
    g_idle_add_full(G_PRIORITY_LOW, [](gpointer data) -> gboolean {
        auto& [mutex, asleep, waiting] = *static_cast<std::tuple<std::mutex&, std::condition_variable&, bool&>*>(data);
        std::lock_guard lock(mutex);
        waiting = true;
        asleep.notify_all();
        return G_SOURCE_REMOVE;
    }, new std::tuple<std::mutex&, std::condition_variable&, bool&>(mutex, asleep, waiting),
        [](gpointer data) { delete static_cast<std::tuple<std::mutex&, std::condition_variable&, bool&>*>(data); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fixture.queue().run_until([&] { return arrived; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    worker.join();
    fixture.queue().destroy_window(target);
}

// A dialog that does something when its own post comes.
struct posting_dialog : recording_dialog {
    using recording_dialog::recording_dialog;
    std::function<void()> on_post;
    void OnMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override
    {
        if (on_post)
            on_post();
    }
};

TEST(Loop, TimersKeepTheirOrderInADialogInADialog)
{
    screen_fixture fixture;
    posting_dialog outer(6, fixture.host());
    posting_dialog inner(6, fixture.host());
    std::vector<std::uintptr_t> fired;
    window_options options;
    options.service = true;
    options.handler = [&](const message& received) -> std::intptr_t {
        if (received.id != WM_TIMER)
            return 0;
        fired.push_back(received.wparam);
        if (received.wparam == 3)
            inner.EndDialog(IDOK);
        return 0;
    };
    const auto clock = fixture.queue().create_window(std::move(options));
    int inner_result = 0;
    outer.on_start = [](recording_dialog& dialog) { dialog.post(WM_USER + 1); };
    outer.on_post = [&] {
        inner_result = inner.DoModal();
        outer.EndDialog(IDOK);
    };
    inner.on_start = [&](recording_dialog&) {
        fixture.queue().set_timer(clock, 3, std::chrono::milliseconds(90));
        fixture.queue().set_timer(clock, 2, std::chrono::milliseconds(60));
        fixture.queue().set_timer(clock, 1, std::chrono::milliseconds(30));
    };
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(inner_result, IDOK);
    fixture.queue().destroy_window(clock);
    // Each timer first fires in the order of its due time, however late the loop comes to them.
    const auto first = [&](std::uintptr_t timer) { return std::find(fired.begin(), fired.end(), timer) - fired.begin(); };
    ASSERT_NE(first(3), static_cast<std::ptrdiff_t>(fired.size()));
    EXPECT_LT(first(1), first(2));
    EXPECT_LT(first(2), first(3));
}

TEST(Loop, TheProgramsEndInANestedDialogClosesBothAndStaysPending)
{
    screen_fixture fixture;
    posting_dialog outer(6, fixture.host());
    posting_dialog inner(6, fixture.host());
    int inner_result = 0;
    outer.on_start = [](recording_dialog& dialog) { dialog.post(WM_USER + 1); };
    outer.on_post = [&] { inner_result = inner.DoModal(); };
    inner.on_start = [&](recording_dialog&) { fixture.queue().post_quit(3); };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(inner_result, IDCANCEL);
    EXPECT_EQ(fixture.queue().pending_quit(), std::optional<int>(3));
}

TEST(Loop, PostsAndTimersRunInALoopOfTheToolkitsOwn)
{
    screen_fixture fixture;
    GMainLoop* foreign = g_main_loop_new(nullptr, FALSE);
    int posts = 0;
    int ticks = 0;
    window_options options;
    options.service = true;
    options.handler = [&](const message& received) -> std::intptr_t {
        if (received.id == WM_USER + 3)
            ++posts;
        if (received.id == WM_TIMER)
            ++ticks;
        // The worker's thread may start after the timer's ticks on a busy machine: the loop
        // ends once both came.
        if (posts == 1 && ticks >= 2)
            g_main_loop_quit(foreign);
        return 0;
    };
    const auto target = fixture.queue().create_window(std::move(options));
    std::thread worker([&] { fixture.queue().post(target, WM_USER + 3); });
    fixture.queue().set_timer(target, 1, std::chrono::milliseconds(10));
    // As a print dialog runs its own loop while the program waits for it.
    g_main_loop_run(foreign);
    worker.join();
    g_main_loop_unref(foreign);
    EXPECT_EQ(posts, 1);
    EXPECT_GE(ticks, 2);
    fixture.queue().destroy_window(target);
}

TEST(Loop, AnIdleScreenTakesNoTime)
{
    screen_fixture fixture;
    recording_dialog shown(1, fixture.host());
    fixture.when_shown("dialog-1", [&](GtkWidget*) {
        const auto before = cpu_time();
        bool over = false;
        window_options options;
        options.service = true;
        options.handler = [&](const message& received) -> std::intptr_t {
            over = over || received.id == WM_TIMER;
            return 0;
        };
        const auto clock = fixture.queue().create_window(std::move(options));
        fixture.queue().set_timer(clock, 1, std::chrono::milliseconds(500));
        fixture.queue().run_until([&] { return over; });
        fixture.queue().destroy_window(clock);
        EXPECT_LT(cpu_time() - before, std::chrono::milliseconds(100));
        shown.post(WM_USER);
        shown.EndDialog(IDOK);
    });
    EXPECT_EQ(shown.DoModal(), IDOK);
}

}
}
