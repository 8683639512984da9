/*
 * Runs a window message loop that belongs to one thread. Windows are records in a map guarded by
 * windows_mutex_ and reached through find(). post() takes no thread check, while most other
 * operations throw unless they run on the queue's thread. next_message gives posted messages first
 * and then fires the earliest due timer. dispatch filters each message, tracks key state and sets
 * up paint boxes before call_handler runs the call hooks and the window's handler. pump,
 * pump_until, run_until and run all use next_message and dispatch; they differ in whether they
 * sleep and in how they treat a quit.
 */
#include "platform/ui/message_queue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace platform::ui {

// The constructing thread becomes the queue's thread. check_thread compares against it, and every
// post is delivered to it.
MessageQueue::MessageQueue(const tick_clock& clock)
    : clock_(clock), thread_(current_thread_id()), ui_calls_(std::make_shared<ui_call_channel>(thread_))
{
}

MessageQueue::~MessageQueue()
{
    ui_calls_->close();
    // What was posted to this loop dies with it.
    if (current_thread_id() == thread_) {
        // Only the owning thread drains; when destroyed from another thread, the queued messages
        // are left alone.
        while (peek(0, 0, true)) { }
    }
}

void MessageQueue::check_thread() const
{
    // Throws instead of acting, so a call from another thread fails at once rather than touching
    // the timers, hooks or capture, which take no lock.
    if (current_thread_id() != thread_)
        throw std::logic_error("window operations belong to the user-interface thread");
}

std::shared_ptr<MessageQueue::window_record> MessageQueue::find(window_id window) const
{
    // Returns the shared record, so the caller keeps it alive even if the window leaves the map
    // meanwhile.
    std::lock_guard guard(windows_mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second;
}

MessageQueue::window_record& MessageQueue::existing(window_id window) const
{
    auto record = find(window);
    // Unknown ids throw here. Callers that may meet dead windows use find() instead. The returned
    // reference stays valid only while the map still holds the record.
    if (!record)
        throw std::invalid_argument("no window " + std::to_string(window));
    return *record;
}

bool MessageQueue::post(window_id window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    auto record = find(window);
    if (!record)
        return false;
    // Input to a disabled window is refused here and checked again in dispatch, because the window
    // may be disabled between posting and dispatching.
    if (is_input_message(id)) {
        std::lock_guard guard(windows_mutex_);
        if (!record->enabled)
            return false;
    }
    // Whatever thread calls, the message goes to the queue's own thread.
    return post_message(thread_, message {window, id, wparam, lparam});
}

bool MessageQueue::post_thread(std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    return post_message(thread_, message {0, id, wparam, lparam});
}

void MessageQueue::post_quit(int exit_code)
{
    // The exit code travels in wparam; pump, pump_until, run_until and run read it back from
    // there.
    post_message(thread_, message {0, WM_QUIT, static_cast<std::uintptr_t>(exit_code), 0});
}

std::intptr_t MessageQueue::call_handler(const std::shared_ptr<window_record>& record, const message& sent)
{
    // A hook may remove itself or another: each is found again after the one before ran.
    for (auto it = call_hooks_.begin(); it != call_hooks_.end();) {
        const int id = it->first;
        // The hook is copied before it is called, so it survives removing itself.
        const call_hook hook = it->second;
        hook(sent);
        // upper_bound resumes at the next larger id. An erased entry is never dereferenced, and a
        // hook added during a call gets a larger id, so it also runs in this pass.
        it = call_hooks_.upper_bound(id);
    }
    // A copy: the handler may subclass or destroy its own window.
    auto handler = record->declared.handler;
    // A window without a handler answers 0.
    return handler ? handler(sent) : 0;
}

std::string MessageQueue::class_name(window_id window) const
{
    auto record = find(window);
    return record ? record->declared.class_name : std::string();
}

window_handler MessageQueue::subclass_window(window_id window, window_handler handler)
{
    check_thread();
    auto record = find(window);
    if (!record)
        return {};
    // Returns the previous handler so the caller can chain to it. For a missing window nothing is
    // installed and an empty handler comes back.
    return std::exchange(record->declared.handler, std::move(handler));
}

int MessageQueue::add_call_hook(call_hook hook)
{
    check_thread();
    // The counter only grows, so a removed hook's id is never given to a later hook.
    call_hooks_.emplace(++last_call_hook_, std::move(hook));
    return last_call_hook_;
}

void MessageQueue::remove_call_hook(int id)
{
    check_thread();
    call_hooks_.erase(id);
}

std::intptr_t MessageQueue::send(window_id window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam)
{
    check_thread();
    auto record = find(window);
    if (!record)
        return 0;
    // A sent message skips the filter, the enabled check and the paint bookkeeping that dispatch
    // applies. A missing window gives 0.
    return call_handler(record, message {window, id, wparam, lparam});
}

std::optional<std::chrono::milliseconds> MessageQueue::next_due() const
{
    std::optional<std::chrono::milliseconds> due;
    for (const auto& [key, timer] : timers_) {
        if (!due || timer.due < *due)
            due = timer.due;
    }
    return due;
}

std::optional<message> MessageQueue::next_message()
{
    // A posted message is always taken before a timer, so a steady stream of posts holds WM_TIMER
    // back.
    if (auto posted = peek(0, 0, true))
        return posted;
    auto now = clock_.now();
    // The earliest due timer fires once; its next period starts now.
    auto due = std::min_element(timers_.begin(), timers_.end(),
        [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    // No timer is due yet. For example, a 100 ms timer due at 1000 and read at 1350 fires once and
    // is next due at 1450; missed periods are not made up.
    if (due == timers_.end() || due->second.due > now)
        return std::nullopt;
    due->second.due = now + due->second.period;
    // wparam carries the timer id, the same value that set_timer and kill_timer use as the key.
    return message {due->first.first, WM_TIMER, due->first.second, 0};
}

void MessageQueue::dispatch(const message& posted)
{
    try {
        // Window 0 with ui_call_message wakes the call channel: the pending cross-thread calls run
        // here, and no handler sees the message.
        if (posted.window == 0 && posted.id == ui_call_message) {
            ui_calls_->run_pending();
            return;
        }
        // Key state is updated before the filter, so a filtered key still counts. Only the two
        // down messages mark a key held; the other two release it.
        if (posted.id == WM_KEYDOWN || posted.id == WM_SYSKEYDOWN || posted.id == WM_KEYUP || posted.id == 0x0105)
            set_key_state(static_cast<int>(posted.wparam), posted.id == WM_KEYDOWN || posted.id == WM_SYSKEYDOWN);
        if (filter_ && filter_(posted))
            return;
        // A thread message stops after the filter, because there is no window handler for it to
        // reach.
        if (posted.window == 0)
            return;
        auto record = find(posted.window);
        if (!record)
            return;
        if (is_input_message(posted.id) && !is_enabled(posted.window))
            return;
        if (posted.id == WM_PAINT) {
            const auto& bounds = record->declared.bounds;
            const rect whole {0, 0, bounds.width(), bounds.height()};
            std::lock_guard guard(windows_mutex_);
            const rect box = record->pending_box.value_or(whole);
            // The box is clipped to the client area. For example, with bounds 100×50, a pending
            // {-5,10,120,40} paints {0,10,100,40}. With no pending box, the whole client area is
            // painted.
            record->painting_box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, whole.right),
                std::min(box.bottom, whole.bottom)};
            record->pending_box.reset();
            record->paint_pending = false; // what changes while it paints asks for another
        }
        call_handler(record, posted);
        // The observer hears of the paint only after the handler has returned.
        if (posted.id == WM_PAINT && observer_)
            observer_->painted(posted.window);
    } catch (...) {
        // Without on_error_, the exception leaves through the pump or run call that dispatched the
        // message.
        if (!on_error_)
            throw;
        on_error_(std::current_exception());
    }
}

void MessageQueue::set_key_state(int key, bool down)
{
    if (down)
        keys_down_.insert(key);
    else
        keys_down_.erase(key);
}

int MessageQueue::pump()
{
    check_thread();
    int count = 0;
    // Never waits. It dispatches whatever posted messages and due timers are ready and stops at a
    // WM_QUIT, or at once if a quit is already pending. The quit is not counted in the result.
    while (!pending_quit_) {
        auto posted = next_message();
        if (!posted)
            break;
        if (posted->id == WM_QUIT) {
            // Kept for run() to end the loop; what was posted after it stays queued.
            pending_quit_ = static_cast<int>(posted->wparam);
            break;
        }
        dispatch(*posted);
        ++count;
    }
    return count;
}

bool MessageQueue::pump_until(const std::function<bool()>& done)
{
    check_thread();
    // Returns false only when a quit is pending before done() holds. When nothing is ready, it
    // returns done() without sleeping.
    while (!done()) {
        if (pending_quit_)
            return false;
        auto posted = next_message();
        if (!posted)
            return done();
        if (posted->id == WM_QUIT) {
            pending_quit_ = static_cast<int>(posted->wparam);
            return done();
        }
        dispatch(*posted);
    }
    return true;
}

std::optional<std::chrono::milliseconds> MessageQueue::next_timer_in() const
{
    auto due = next_due();
    if (!due)
        return std::nullopt;
    // An overdue timer gives 0, never a negative wait.
    return std::max(*due - clock_.now(), std::chrono::milliseconds(0));
}

void MessageQueue::sleep_until_work() const
{
    auto due = next_due();
    if (!due) {
        // With no timer, only a posted message can bring work, so the wait has no limit.
        wait(INFINITE_WAIT);
        return;
    }
    auto left = *due - clock_.now();
    if (left.count() > 0)
        wait(static_cast<std::uint32_t>(std::min<long long>(left.count(), INFINITE_WAIT - 1)));
}

bool MessageQueue::run_until(const std::function<bool()>& done)
{
    check_thread();
    for (;;) {
        // A quit stays pending for run() to return, and run_until reports false.
        if (pending_quit_)
            return false;
        if (done())
            return true;
        if (auto posted = next_message()) {
            if (posted->id == WM_QUIT)
                pending_quit_ = static_cast<int>(posted->wparam);
            else
                dispatch(*posted);
            continue;
        }
        sleep_until_work();
    }
}

int MessageQueue::run()
{
    check_thread();
    for (;;) {
        if (pending_quit_) {
            int code = *pending_quit_;
            // Clearing the pending quit lets a later run() start fresh.
            pending_quit_.reset();
            return code;
        }
        if (auto posted = next_message()) {
            if (posted->id == WM_QUIT)
                return static_cast<int>(posted->wparam);
            dispatch(*posted);
            continue;
        }
        // With nothing ready and no user windows left, run returns 0; service windows don't keep
        // it going.
        if (user_window_count() == 0)
            return 0;
        // on_idle_ returning true asks for another round before sleeping. The count is checked
        // again because idle work may have closed the last window.
        if (on_idle_ && on_idle_())
            continue;
        if (user_window_count() == 0)
            return 0;
        sleep_until_work();
    }
}

window_id MessageQueue::create_window(window_options options)
{
    check_thread();
    // A named owner must exist, or creation fails with 0.
    if (options.owner != 0 && !find(options.owner))
        return 0;
    auto record = std::make_shared<window_record>();
    record->declared = std::move(options);
    window_id id;
    {
        std::lock_guard guard(windows_mutex_);
        // Ids come from a counter that only grows, so a destroyed window's id is never handed out
        // again.
        id = ++last_window_;
        windows_.emplace(id, record);
    }
    if (observer_)
        observer_->created(id, record->declared);
    // A handler answering -1 rejects the window: it is destroyed at once, with WM_DESTROY and
    // WM_NCDESTROY, and creation returns 0.
    if (call_handler(record, message {id, WM_CREATE, 0, 0}) == -1) {
        destroy_window(id);
        return 0;
    }
    return id;
}

bool MessageQueue::destroy_window(window_id window)
{
    check_thread();
    auto record = find(window);
    if (!record)
        return false;
    // Owned windows are gathered under the lock but destroyed after it is released, because
    // destroying them calls handlers that may re-enter the queue. They go before their owner, so
    // the owner still exists while they are torn down.
    std::vector<window_id> owned;
    {
        std::lock_guard guard(windows_mutex_);
        for (const auto& [id, other] : windows_) {
            if (other->declared.owner == window)
                owned.push_back(id);
        }
    }
    for (auto id : owned)
        destroy_window(id);
    // Both messages reach the handler while the record is still in the map.
    call_handler(record, message {window, WM_DESTROY, 0, 0});
    call_handler(record, message {window, WM_NCDESTROY, 0, 0});
    {
        std::lock_guard guard(windows_mutex_);
        if (windows_.erase(window) == 0)
            return true; // a handler destroyed it already
    }
    // The window's timers go too, so next_message never fires WM_TIMER at a missing id.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == window)
            it = timers_.erase(it);
        else
            ++it;
    }
    if (main_window_ == window)
        main_window_ = 0;
    if (foreground_window_ == window)
        foreground_window_ = 0;
    if (capture_ == window)
        capture_ = 0;
    if (observer_)
        observer_->destroyed(window);
    // on_destroyed runs last, after the window has left the map and the observer has been told.
    if (record->declared.on_destroyed)
        record->declared.on_destroyed();
    return true;
}

gfx::bitmap& MessageQueue::canvas(window_id window)
{
    check_thread();
    auto& record = existing(window);
    const auto& bounds = record.declared.bounds;
    // The canvas is at least 1×1, even for empty or inverted bounds.
    int width = bounds.width() < 1 ? 1 : bounds.width();
    int height = bounds.height() < 1 ? 1 : bounds.height();
    // A size change replaces the canvas with a blank one, so earlier drawing is lost; at the same
    // size the drawing is kept.
    if (!record.canvas || record.canvas->width() != width || record.canvas->height() != height)
        record.canvas = gfx::bitmap::blank(width, height);
    return *record.canvas;
}

bool MessageQueue::invalidate(window_id window)
{
    auto record = find(window);
    if (!record)
        return false;
    const auto& bounds = record->declared.bounds;
    return invalidate(window, {0, 0, bounds.width(), bounds.height()});
}

bool MessageQueue::invalidate(window_id window, const rect& area)
{
    auto record = find(window);
    if (!record)
        return false;
    {
        std::lock_guard guard(windows_mutex_);
        auto& box = record->pending_box;
        // While a paint is pending the boxes merge. For example, {0,0,10,10} and then {5,5,20,8}
        // give {0,0,20,10}. Otherwise the new area replaces any stale box.
        if (!record->paint_pending || !box)
            box = area;
        else
            box = rect {std::min(box->left, area.left), std::min(box->top, area.top), std::max(box->right, area.right),
                std::max(box->bottom, area.bottom)};
    }
    // Only the first invalidation posts WM_PAINT; later ones only grow the box until dispatch
    // clears the flag.
    if (record->paint_pending.exchange(true))
        return true;
    if (!post(window, WM_PAINT)) {
        // A failed post clears the flag, so the next invalidation tries to post again.
        record->paint_pending = false;
        return false;
    }
    return true;
}

rect MessageQueue::paint_box(window_id window) const
{
    auto& record = existing(window);
    std::lock_guard guard(windows_mutex_);
    // The box dispatch set just before the handler received WM_PAINT.
    return record.painting_box;
}

void MessageQueue::set_capture(window_id window)
{
    check_thread();
    // When capture moves to another window, the old holder gets WM_CAPTURECHANGED. Setting the
    // same window again sends nothing.
    if (capture_ != 0 && capture_ != window)
        release_capture();
    // A window id that doesn't exist leaves no window holding the capture.
    capture_ = is_window(window) ? window : 0;
}

void MessageQueue::release_capture()
{
    check_thread();
    const window_id holder = std::exchange(capture_, 0);
    if (holder != 0)
        send(holder, WM_CAPTURECHANGED);
}

void MessageQueue::set_cursor(window_id window, cursor_shape shape)
{
    existing(window).cursor = shape;
}

cursor_shape MessageQueue::cursor(window_id window) const
{
    return existing(window).cursor;
}

void MessageQueue::set_min_track_size(window_id window, int width, int height)
{
    auto& record = existing(window);
    record.min_width = width;
    record.min_height = height;
    // The current bounds are reapplied, so the window grows to the new minimum at once.
    move_window(window, record.declared.bounds);
}

std::pair<int, int> MessageQueue::min_track_size(window_id window) const
{
    const auto& record = existing(window);
    return {record.min_width, record.min_height};
}

bool MessageQueue::is_window(window_id window) const
{
    return find(window) != nullptr;
}

window_id MessageQueue::owner(window_id window) const
{
    return existing(window).declared.owner;
}

bool MessageQueue::is_popup(window_id window) const
{
    return existing(window).declared.popup;
}

bool MessageQueue::is_topmost(window_id window) const
{
    return existing(window).declared.topmost;
}

rect MessageQueue::bounds(window_id window) const
{
    return existing(window).declared.bounds;
}

void MessageQueue::move_window(window_id window, const rect& bounds)
{
    auto& record = existing(window);
    rect kept = bounds;
    // The size is pushed out to the minimum. For example, min_width 200 and bounds left 10, right
    // 100 give right 210.
    kept.right = std::max(kept.right, kept.left + record.min_width);
    kept.bottom = std::max(kept.bottom, kept.top + record.min_height);
    // Unchanged bounds don't reach the observer; show_window, enable_window and set_text follow
    // the same rule.
    if (record.declared.bounds == kept)
        return;
    record.declared.bounds = kept;
    if (observer_)
        observer_->moved(window, kept);
}

bool MessageQueue::is_visible(window_id window) const
{
    auto record = find(window);
    return record && record->declared.visible;
}

void MessageQueue::show_window(window_id window, bool visible)
{
    auto& record = existing(window);
    if (record.declared.visible == visible)
        return;
    record.declared.visible = visible;
    if (observer_)
        observer_->shown(window, visible);
}

bool MessageQueue::is_enabled(window_id window) const
{
    auto record = find(window);
    // A missing window counts as disabled.
    std::lock_guard guard(windows_mutex_);
    return record && record->enabled;
}

void MessageQueue::enable_window(window_id window, bool enabled)
{
    auto& record = existing(window);
    {
        std::lock_guard guard(windows_mutex_);
        if (record.enabled == enabled)
            return;
        record.enabled = enabled;
    }
    if (observer_)
        observer_->enabled(window, enabled);
}

std::string MessageQueue::text(window_id window) const
{
    return existing(window).declared.text;
}

void MessageQueue::set_text(window_id window, std::string text)
{
    auto& record = existing(window);
    if (record.declared.text == text)
        return;
    record.declared.text = std::move(text);
    if (observer_)
        observer_->text_changed(window, record.declared.text);
}

namespace {

std::string property_key(std::string_view name)
{
    std::string key(name);
    // ASCII letters only are lowered, so "Main" and "MAIN" name the same property, while other
    // bytes are compared as they are.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}

bool MessageQueue::set_property(window_id window, std::string_view name, std::uintptr_t value)
{
    auto record = find(window);
    if (!record)
        return false;
    record->properties[property_key(name)] = value;
    return true;
}

std::uintptr_t MessageQueue::get_property(window_id window, std::string_view name) const
{
    auto record = find(window);
    if (!record)
        return 0;
    auto it = record->properties.find(property_key(name));
    // A missing window or name gives 0, which looks the same as a stored 0.
    return it == record->properties.end() ? 0 : it->second;
}

std::uintptr_t MessageQueue::remove_property(window_id window, std::string_view name)
{
    auto record = find(window);
    if (!record)
        return 0;
    auto it = record->properties.find(property_key(name));
    if (it == record->properties.end())
        return 0;
    auto value = it->second;
    record->properties.erase(it);
    return value;
}

std::size_t MessageQueue::window_count() const
{
    std::lock_guard guard(windows_mutex_);
    return windows_.size();
}

std::size_t MessageQueue::user_window_count() const
{
    std::lock_guard guard(windows_mutex_);
    std::size_t count = 0;
    for (const auto& [id, record] : windows_)
        count += record->declared.service ? 0 : 1;
    return count;
}

void MessageQueue::centre_window(window_id window)
{
    auto& record = existing(window);
    rect around = screen_;
    // A missing owner falls back to centring on screen_.
    if (record.declared.owner != 0) {
        if (auto owner_record = find(record.declared.owner))
            around = owner_record->declared.bounds;
    }
    rect& own = record.declared.bounds;
    int width = own.width();
    int height = own.height();
    // Integer division rounds the centre down. For example, a 50-wide window over a 101-wide area
    // starts 25 in. The size is kept, and the minimum size is not checked.
    own.left = around.left + (around.width() - width) / 2;
    own.top = around.top + (around.height() - height) / 2;
    own.right = own.left + width;
    own.bottom = own.top + height;
    if (observer_)
        observer_->moved(window, own);
}

void MessageQueue::bring_to_front(window_id window)
{
    check_thread();
    if (!find(window))
        return;
    // Only an existing window can become the foreground window.
    foreground_window_ = window;
    if (observer_)
        observer_->brought_to_front(window);
}

void MessageQueue::set_timer(window_id window, std::uintptr_t timer, std::chrono::milliseconds period)
{
    check_thread();
    if (!find(window))
        throw std::invalid_argument("no window " + std::to_string(window));
    // Setting a timer id that already exists replaces it, and the period restarts from now.
    timers_[{window, timer}] = timer_record {period, clock_.now() + period};
}

void MessageQueue::kill_timer(window_id window, std::uintptr_t timer)
{
    // There is no thread or window check; an unknown pair is ignored.
    timers_.erase({window, timer});
}

}
