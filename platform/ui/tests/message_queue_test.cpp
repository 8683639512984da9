/*
 * Checks the MessageQueue that carries window messages, timers, window state and input, and the
 * Application and CommandRouter built on it. Time moves only when a test advances its ManualClock,
 * so timers fall due exactly where the test says. The fixture's windows share a handler that
 * records every message except create and destroy notices. pump dispatches what is waiting and
 * returns how many it handled, while run goes on until a quit or until no window is left. The
 * application turns a handler's exception into a message box or into nothing, and the router runs
 * command handlers and sets menu state from update handlers.
 */
#include "platform/com/com_error.h"
#include "platform/testing/scripted_prompt.h"
#include "platform/testing/test_services.h"
#include "platform/ui/application.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/manual_clock.h"
#include "platform/ui/testing/scripted_host.h"
#include "platform/ui/timer_window.h"

#include <gtest/gtest.h>
#include <thread>

using namespace platform::ui;
namespace ui_testing = platform::ui::testing;
using namespace std::chrono_literals;

namespace {

// Every window made here shares one handler, so received holds the messages of all the fixture's
// windows in dispatch order.
struct queue_fixture {
    ui_testing::ManualClock clock;
    MessageQueue queue {clock};
    std::vector<message> received;

    window_id make_window(window_id owner = 0)
    {
        window_options options;
        options.owner = owner;
        options.handler = [this](const message& m) {
            if (m.id != WM_CREATE && m.id != WM_DESTROY && m.id != WM_NCDESTROY)
                received.push_back(m);
            return std::intptr_t {0};
        };
        return queue.create_window(std::move(options));
    }
};

// Reduces messages to their ids so expectations can compare only the order of kinds.
std::vector<std::uint32_t> ids(const std::vector<message>& messages)
{
    std::vector<std::uint32_t> out;
    for (const auto& m : messages)
        out.push_back(m.id);
    return out;
}

}

TEST(MessageQueue, PostedMessagesComeInOrderThenCoalescedTimers)
{
    queue_fixture f;
    window_id w = f.make_window();
    f.queue.set_timer(w, 7, 100ms);
    f.queue.set_timer(w, 8, 250ms);
    f.clock.advance(1000ms); // many periods of both: one WM_TIMER each
    f.queue.post(w, WM_USER + 1);
    f.queue.post(w, WM_USER + 2);
    // Posted messages come first, then one WM_TIMER per due timer with the timer id in wparam.
    EXPECT_EQ(f.queue.pump(), 4);
    EXPECT_EQ(ids(f.received), (std::vector<std::uint32_t> {WM_USER + 1, WM_USER + 2, WM_TIMER, WM_TIMER}));
    EXPECT_EQ(f.received[2].wparam, 7u);
    EXPECT_EQ(f.received[3].wparam, 8u);
    EXPECT_EQ(f.queue.pump(), 0); // next due a period after firing
    // Having fired at 1000ms, timer 7 is due again at 1100ms and timer 8 not until 1250ms, so one
    // message comes.
    f.clock.advance(100ms);
    EXPECT_EQ(f.queue.pump(), 1);
    f.queue.kill_timer(w, 7);
    f.clock.advance(1000ms);
    EXPECT_EQ(f.queue.pump(), 1); // timer 8 only
}

TEST(MessageQueue, ATimerWindowCarriesAWindowlessObjectsTimersUntilItGoes)
{
    queue_fixture f;
    std::vector<std::uintptr_t> ticks;
    {
        // The callback gets each timer id as it fires; the carrier window is made only by the
        // first SetTimer.
        TimerWindow timers(f.queue, [&ticks](std::uintptr_t timer) { ticks.push_back(timer); });
        EXPECT_EQ(timers.window(), 0u) << "no window before the first timer";
        ASSERT_TRUE(timers.SetTimer(1, 300ms));
        const window_id carrier = timers.window();
        ASSERT_NE(carrier, 0u);
        EXPECT_FALSE(f.queue.is_visible(carrier));
        EXPECT_EQ(f.queue.user_window_count(), 0u) << "a service window keeps no run going";
        // Timer 1 is due at 300ms: nothing comes at 299ms, and one tick comes a millisecond later.
        f.clock.advance(299ms);
        EXPECT_EQ(f.queue.pump(), 0);
        f.clock.advance(1ms);
        f.queue.pump();
        ASSERT_TRUE(timers.SetTimer(2, 100ms));
        EXPECT_EQ(timers.window(), carrier) << "one window carries them all";
        // At 600ms, timer 2, due since 400ms, comes once and before timer 1, which is due at
        // 600ms.
        f.clock.advance(300ms);
        f.queue.pump();
        EXPECT_EQ(ticks, (std::vector<std::uintptr_t> {1, 2, 1})) << "each when it is due";
        // After 600ms only timer 2 is left; by 900ms it is due once more, which makes four ticks.
        timers.KillTimer(1);
        f.clock.advance(300ms);
        f.queue.pump();
        EXPECT_EQ(ticks.back(), 2u);
        EXPECT_EQ(ticks.size(), 4u);
    }
    // Gone with its object: nothing more comes, however long the clock runs.
    EXPECT_EQ(f.queue.window_count(), 0u);
    f.clock.advance(1000ms);
    EXPECT_EQ(f.queue.pump(), 0);
    EXPECT_EQ(ticks.size(), 4u);
}

TEST(MessageQueue, PostsFromFourThreadsDuringAPumpAllArriveInEachThreadsOrder)
{
    queue_fixture f;
    window_id w = f.make_window();
    std::vector<std::thread> posters;
    for (std::uintptr_t t = 0; t < 4; ++t)
        posters.emplace_back([&f, w, t] {
            for (std::intptr_t i = 0; i < 250; ++i)
                EXPECT_TRUE(f.queue.post(w, WM_USER, t, i));
        });
    // The pump runs while the threads are still posting and stops once all 1000 messages are
    // handled; the pump after the joins only catches anything left over.
    f.queue.pump_until([&] { return f.received.size() == 1000; });
    for (auto& poster : posters)
        poster.join();
    f.queue.pump();
    ASSERT_EQ(f.received.size(), 1000u);
    std::intptr_t last[4] = {-1, -1, -1, -1};
    for (const auto& m : f.received) {
        // Threads may interleave, but each thread's lparam values must rise.
        EXPECT_GT(m.lparam, last[m.wparam]);
        last[m.wparam] = m.lparam;
    }
}

TEST(MessageQueue, WindowsLiveAndDieInOrderAndIdsAreNeverReused)
{
    queue_fixture f;
    std::vector<std::string> events;
    auto make = [&](std::string name, window_id owner) {
        window_options options;
        options.owner = owner;
        options.handler = [&events, name](const message& m) {
            if (m.id == WM_DESTROY)
                events.push_back(name + " WM_DESTROY");
            if (m.id == WM_NCDESTROY)
                events.push_back(name + " WM_NCDESTROY");
            return std::intptr_t {0};
        };
        // on_destroyed runs after WM_NCDESTROY, as the last step for each window.
        options.on_destroyed = [&events, name] { events.push_back(name + " told"); };
        return f.queue.create_window(std::move(options));
    };
    window_id main = make("main", 0);
    window_id owned = make("owned", main);
    f.queue.set_main_window(main);
    // Destroying the main window first destroys the window it owns, each window going through its
    // full sequence, and then clears the main window.
    EXPECT_TRUE(f.queue.destroy_window(main));
    EXPECT_EQ(events, (std::vector<std::string> {"owned WM_DESTROY", "owned WM_NCDESTROY", "owned told",
                          "main WM_DESTROY", "main WM_NCDESTROY", "main told"}));
    EXPECT_EQ(f.queue.main_window(), 0u);
    // Posting to a destroyed window fails, and neither destroyed id is handed out again.
    EXPECT_FALSE(f.queue.post(owned, WM_USER));
    window_id next = f.make_window();
    EXPECT_NE(next, main);
    EXPECT_NE(next, owned);
    EXPECT_FALSE(f.queue.post(main, WM_USER));

    // A window whose creation handler answers -1 is not made.
    window_options refusing;
    refusing.handler = [](const message& m) { return m.id == WM_CREATE ? std::intptr_t {-1} : std::intptr_t {0}; };
    EXPECT_EQ(f.queue.create_window(std::move(refusing)), 0u);
    // Only the window made by make_window is left; the refused window was never counted.
    EXPECT_EQ(f.queue.window_count(), 1u);
}

TEST(MessageQueue, WindowPropertiesAreKeptByNameUntilRemovedOrTheWindowGoes)
{
    queue_fixture f;
    window_id window = f.make_window();
    window_id other = f.make_window();
    EXPECT_EQ(f.queue.get_property(window, "MenuStyle"), 0u);
    EXPECT_TRUE(f.queue.set_property(window, "MenuStyle", 1));
    // Each window keeps its own set of names, so other's value is untouched.
    EXPECT_TRUE(f.queue.set_property(window, "menustyle", 7)); // the same name
    EXPECT_TRUE(f.queue.set_property(other, "MenuStyle", 3));
    EXPECT_EQ(f.queue.get_property(window, "MENUSTYLE"), 7u);
    // remove_property returns the stored value, and 0 once nothing is stored.
    EXPECT_EQ(f.queue.remove_property(window, "MenuStyle"), 7u);
    EXPECT_EQ(f.queue.get_property(window, "MenuStyle"), 0u);
    EXPECT_EQ(f.queue.remove_property(window, "MenuStyle"), 0u);
    EXPECT_EQ(f.queue.get_property(other, "MenuStyle"), 3u);

    EXPECT_TRUE(f.queue.destroy_window(other));
    // A destroyed window takes no properties and reads 0.
    EXPECT_FALSE(f.queue.set_property(other, "MenuStyle", 4));
    EXPECT_EQ(f.queue.get_property(other, "MenuStyle"), 0u);
}

TEST(MessageQueue, DisabledWindowGetsNoInputAndCentringUsesOwnerOrScreen)
{
    queue_fixture f;
    window_id w = f.make_window();
    f.queue.enable_window(w, false);
    // While the window is disabled, input messages are refused when posted but WM_USER is
    // accepted.
    EXPECT_FALSE(f.queue.post(w, WM_LBUTTONDOWN));
    EXPECT_TRUE(f.queue.post(w, WM_USER));
    f.queue.enable_window(w, true);
    f.queue.post(w, WM_KEYDOWN);
    f.queue.enable_window(w, false); // disabled before the key is dispatched
    // The key posted while the window was enabled is dropped at dispatch, because by then the
    // window is disabled, so only WM_USER arrives.
    f.queue.pump();
    EXPECT_EQ(ids(f.received), std::vector<std::uint32_t> {WM_USER});

    f.queue.move_window(w, {0, 0, 200, 100});
    // A window with no owner is centred on the screen: 412 on each side of a 200-wide window and
    // 334 above and below a 100-high one imply a 1024 by 768 screen.
    f.queue.centre_window(w);
    EXPECT_EQ(f.queue.bounds(w), (rect {412, 334, 612, 434}));
    f.queue.move_window(w, {10, 10, 410, 310});
    window_id child = f.make_window(w);
    f.queue.move_window(child, {0, 0, 100, 100});
    // A child is centred on its owner: the owner's centre, 210,160, minus half of 100 gives
    // 160,110.
    f.queue.centre_window(child);
    EXPECT_EQ(f.queue.bounds(child), (rect {160, 110, 260, 210}));
}

TEST(MessageQueue, KeyStateFollowsTheKeyMessagesDispatched)
{
    queue_fixture f;
    window_id w = f.make_window();
    EXPECT_FALSE(f.queue.key_state(17));
    // Key state is read only after pump, because it follows dispatched key messages.
    f.queue.post(w, WM_KEYDOWN, 17);
    f.queue.post(w, WM_KEYDOWN, 'S');
    f.queue.pump();
    EXPECT_TRUE(f.queue.key_state(17));
    EXPECT_TRUE(f.queue.key_state('S'));
    // Releasing key 17 leaves the state of S unchanged.
    f.queue.post(w, WM_KEYUP, 17);
    f.queue.pump();
    EXPECT_FALSE(f.queue.key_state(17));
    EXPECT_TRUE(f.queue.key_state('S'));
}

TEST(MessageQueue, PaintBoxGathersTheInvalidatedPartsIntoOneWmPaint)
{
    queue_fixture f;
    window_options options;
    options.bounds = {0, 0, 100, 50};
    std::vector<rect> painted;
    options.handler = [&](const message& m) {
        if (m.id == WM_PAINT)
            painted.push_back(f.queue.paint_box(m.window));
        return std::intptr_t {0};
    };
    const auto w = f.queue.create_window(std::move(options));
    // The two parts join to -5,10 to 20,90. Clipping that to the 100 by 50 window gives
    // 0,10,20,50, which one WM_PAINT reports.
    f.queue.invalidate(w, {10, 10, 20, 20});
    f.queue.invalidate(w, {-5, 30, 12, 90});
    f.queue.pump();
    f.queue.invalidate(w, {1, 2, 3, 4});
    // A whole-window invalidation covers the earlier part, so the second paint box is the whole
    // window.
    f.queue.invalidate(w);
    f.queue.pump();
    f.queue.invalidate(w, {1, 2, 3, 4});
    f.queue.pump();
    EXPECT_EQ(painted, (std::vector<rect> {{0, 10, 20, 50}, {0, 0, 100, 50}, {1, 2, 3, 4}}))
        << "one union clipped to the window; a whole-window request covers the parts";
}

TEST(MessageQueue, CaptureCursorAndSmallestTrackingSizeAreKeptPerWindow)
{
    queue_fixture f;
    const auto w = f.make_window();
    const auto other = f.make_window();
    f.queue.set_capture(w);
    EXPECT_EQ(f.queue.capture(), w);
    f.queue.set_capture(other);
    EXPECT_EQ(ids(f.received), std::vector<std::uint32_t> {WM_CAPTURECHANGED}) << "the first holder is told";
    // Release also tells the holder, which is why received reaches two; releasing again with
    // nothing held sends nothing.
    f.queue.release_capture();
    EXPECT_EQ(f.queue.capture(), 0u);
    f.queue.release_capture();
    EXPECT_EQ(f.received.size(), 2u) << "nothing held: nobody told";
    f.queue.set_capture(w);
    // Destroying the capture holder clears the capture.
    f.queue.destroy_window(w);
    EXPECT_EQ(f.queue.capture(), 0u);

    EXPECT_EQ(f.queue.cursor(other), cursor_shape::arrow);
    f.queue.set_cursor(other, cursor_shape::cross);
    EXPECT_EQ(f.queue.cursor(other), cursor_shape::cross);

    f.queue.move_window(other, {0, 0, 100, 100});
    // Setting a smallest tracking size grows the window at once and keeps its top-left corner.
    f.queue.set_min_track_size(other, 292, 200);
    EXPECT_EQ(f.queue.bounds(other), (rect {0, 0, 292, 200}));
    // A width of 10 is raised to 292, which gives right edge 302; the height of 490 already meets
    // the 200 minimum.
    f.queue.move_window(other, {10, 10, 20, 500});
    EXPECT_EQ(f.queue.bounds(other), (rect {10, 10, 302, 500}));
}

TEST(MessageQueue, RunEndsOnQuitOrWhenNoWindowIsLeft)
{
    queue_fixture f;
    // With no window at all, run returns 0 at once.
    EXPECT_EQ(f.queue.run(), 0);
    window_id w = f.make_window();
    f.queue.post(w, WM_USER);
    f.queue.post_quit(3);
    f.queue.post(w, WM_USER + 1);
    EXPECT_EQ(f.queue.pump(), 1); // stops at the quit
    // run takes the pending quit and returns its code, 3, without handling WM_USER + 1, which a
    // later pump still delivers.
    EXPECT_EQ(f.queue.run(), 3);
    EXPECT_EQ(ids(f.received), std::vector<std::uint32_t> {WM_USER});
    f.queue.pump();
    EXPECT_EQ(ids(f.received), (std::vector<std::uint32_t> {WM_USER, WM_USER + 1}));
}

TEST(Application, ThrowingHandlerCostsOneMessageAndTheLoopGoesOn)
{
    platform::testing::test_services services;
    ui_testing::ManualClock clock;
    MessageQueue queue(clock);
    ui_testing::ScriptedHost host(services.services.strings);
    struct app final : Application {
        using Application::Application;
        bool InitInstance() override { return true; }
    } application(queue, host);

    std::vector<int> handled;
    window_options options;
    // WM_USER + 1 throws an ordinary error, which is shown in a box, and WM_USER + 2 throws
    // command_aborted, which is dropped silently. Each throw costs only its own message.
    options.handler = [&](const message& m) -> std::intptr_t {
        if (m.id == WM_USER + 1)
            throw std::runtime_error("the handler failed");
        if (m.id == WM_USER + 2)
            throw command_aborted();
        if (m.id >= WM_USER)
            handled.push_back(static_cast<int>(m.id - WM_USER));
        return 0;
    };
    window_id w = queue.create_window(std::move(options));
    for (std::uint32_t i = 0; i < 4; ++i)
        queue.post(w, WM_USER + i);
    // The box has to be expected before pump, because the error is shown during dispatch.
    host.expect_message("the handler failed", MB_OK | MB_ICONEXCLAMATION, IDOK);
    queue.pump();
    EXPECT_EQ(handled, (std::vector<int> {0, 3}));

    // Commands: the silent abort says nothing, anything else is shown once.
    application.commands().on_command(100, [](int) { throw command_aborted(); });
    application.commands().on_command(101, [](int) { throw std::runtime_error("no disk"); });
    host.expect_message("no disk", MB_OK | MB_ICONEXCLAMATION, IDOK);
    // execute returns true for a registered command even when its handler throws, and false only
    // when no handler is registered.
    EXPECT_TRUE(application.commands().execute(100));
    EXPECT_TRUE(application.commands().execute(101));
    EXPECT_FALSE(application.commands().execute(102));
}

TEST(CommandRouter, UpdateHandlersRangesAndDisabledWithoutHandler)
{
    CommandRouter router;
    std::vector<int> ran;
    // The range 10 to 13 includes both ends, so 12 runs and 14 has no handler.
    router.on_command(10, 13, [&](int id) { ran.push_back(id); });
    router.on_command(20, [&](int id) { ran.push_back(id); });
    router.on_update(20, [](CmdUI& ui) {
        ui.SetCheck();
        ui.SetText("Twenty");
    });
    EXPECT_TRUE(router.execute(12));
    EXPECT_TRUE(router.execute(20));
    EXPECT_FALSE(router.execute(14));
    EXPECT_EQ(ran, (std::vector<int> {12, 20}));

    MenuModel menu;
    menu.append({10, "Ten"});
    menu.append({14, "Fourteen"});
    menu.append({20, "20"});
    // update_menu disables items that have no command handler, and update handlers set the check
    // mark and the text.
    router.update_menu(menu);
    EXPECT_TRUE(menu.at(0).enabled);
    EXPECT_FALSE(menu.at(1).enabled);
    EXPECT_TRUE(menu.at(2).checked);
    EXPECT_EQ(menu.at(2).text, "Twenty");
    EXPECT_TRUE(menu.delete_by_id(14));
    EXPECT_FALSE(menu.delete_by_id(14));
    // An insert position past the end appends. After 14 is deleted the menu holds two items, so
    // the new one lands at index 2.
    menu.insert(99, {30, "end"});
    EXPECT_EQ(menu.at(2).id, 30);
}
