/*
 * Implements the dial-up library. It keeps the current settings key in the per-user registry
 * store, dials and watches one connection through the dial-up layer, and runs an idle-disconnect
 * rule on a worker thread. mutex_ guards the key, the connection handle, the last dial state, the
 * notify window and the cancel flag. idle_mutex_ serialises starting and joining the idle thread.
 * Dial events arrive on the dial-up layer's threads through a shared anchor that the destructor
 * clears, and are posted to the dialling window.
 */
#include "dialup/library.h"

#include "platform/ras/tcp_table.h"
#include "platform/registry/error_code.h"
#include "platform/ui/ui_host.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace dunvell {

using platform::registry::hive;
using platform::registry::status;
namespace ras = platform::ras;

namespace {

// The per-user key under which each named configuration has its own subkey.
const char* const configurations_key = "Software\\Holvane\\Talverin\\Configurations";

std::string ras_settings_key(const std::string& name)
{
    // For name "Home" the key is the configurations key followed by \Home\RAS Settings.
    return std::string(configurations_key) + "\\" + name + "\\RAS Settings";
}

// Copies as much of the text as fits, always ending the buffer; the length copied.
std::size_t copy_text(const std::string& text, char* buffer, std::uint32_t size)
{
    // size - 1 needs a size of at least 1, and every caller checks for zero first. With size 4 and
    // "Dialing", three characters are copied and the buffer holds "Dia".
    std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

void trace(const std::string& line)
{
    platform::ui::ui_trace(line);
}

}

// Lets the dial-up layer's threads reach the library only while it exists.
struct Library::callback_anchor {
    std::mutex mutex;
    Library* library = nullptr;
};

Library::Library(platform::registry::store* registry, ras::dialup_networking& ras,
    const platform::strings::string_table& strings, library_hooks hooks, library_timing timing, std::string tcp_table)
    : registry_(registry), ras_(ras), strings_(strings), hooks_(std::move(hooks)), timing_(timing),
      tcp_table_(std::move(tcp_table)), settings_key_(configurations_key), anchor_(std::make_shared<callback_anchor>())
{
    // Callbacks reach this object only through the anchor, so the anchor points here before any
    // dial can start.
    anchor_->library = this;
    // The active configuration's settings are current until the program names another.
    if (!registry_)
        return;
    // Until the store names a non-empty active configuration, the key stays the Configurations key
    // itself.
    auto active = registry_->read(hive::current_user, configurations_key, "Active Config");
    if (const auto* name = std::get_if<std::string>(&active.data); active.ok() && name && !name->empty())
        settings_key_ = ras_settings_key(*name);
}

Library::~Library()
{
    {
        // Cleared under the anchor's lock: a dial callback already running finishes first, and
        // later callbacks find no library.
        std::lock_guard lock(anchor_->mutex);
        anchor_->library = nullptr;
    }
    // Any idle thread is cancelled and joined before the members it uses are destroyed.
    stop_idle();
}

std::string Library::text(unsigned id) const
{
    return strings_.text(id);
}

std::string Library::settings_key() const
{
    // SetCurrentConfig may change the key from another thread, so it is copied out under the lock.
    std::lock_guard lock(mutex_);
    return settings_key_;
}

int Library::idle_minutes_waited() const
{
    std::lock_guard lock(mutex_);
    return minutes_waited_;
}

int Library::RASDllOK()
{
    return ras_.usable() ? 1 : 0;
}

int Library::SnmpDllOK()
{
    // The table counts as readable when access reports read permission on its file.
    return ::access(tcp_table_.c_str(), R_OK) == 0 ? 1 : 0;
}

long Library::GetErrorString(long error, char* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return error_invalid_parameter;
    buffer[0] = '\0';
    // Negative codes are refused, and so are codes whose id would pass the int range once
    // error_text_base is added.
    if (error < 0 || error > 0x7fffffffL - static_cast<long>(error_text_base))
        return error_invalid_parameter;
    const auto& found = strings_.text(error_text_base + static_cast<unsigned>(error));
    if (found.empty())
        return error_invalid_parameter;
    copy_text(found, buffer, size);
    // 0 only when the whole text and its terminator fit. A 7-character text needs size 8; with
    // size 7 the buffer gets 6 characters and the too-small code comes back.
    return found.size() < size ? 0 : ras::error_buffer_too_small;
}

int Library::GetStateString(int state, char* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return error_invalid_parameter;
    buffer[0] = '\0';
    unsigned id = 0;
    // Every state up to 4, negative ones included, reads as dialling; 5, 14 and 8192 have texts of
    // their own.
    if (state <= 4)
        id = IDS_DIALING;
    else if (state == 5)
        id = IDS_AUTHENTICATING;
    else if (state == 14)
        id = IDS_AUTHENTICATED;
    else if (state == 8192)
        id = IDS_CONNECTED;
    else
        return 1;
    // Returns the length copied, which is shorter than the text when the buffer is short.
    return static_cast<int>(copy_text(text(id), buffer, size));
}

long Library::SetCurrentConfig(const char* name)
{
    if (!name || std::strlen(name) == 0)
        return error_invalid_parameter; // the Configurations key itself holds no settings
    // A store file that cannot be used keeps nothing the library writes: its caller is told.
    if (!registry_ || !registry_->unusable_reason().empty())
        return error_store_unusable;
    auto key = ras_settings_key(name);
    // The key is created before it becomes current, so later reads and the settings dialog find it
    // in place.
    auto code = registry_->create_key(hive::current_user, key);
    if (code == status::ok) {
        std::lock_guard lock(mutex_);
        settings_key_ = key;
    }
    // settings_key_ changes only on success; the store's status is turned into a registry error
    // code.
    return platform::registry::error_code(code);
}

std::optional<std::string> Library::read_text(const std::string& name)
{
    // Reads settings_key_ without locking, since every caller already holds mutex_. A missing
    // value, or a value of another type, gives nullopt.
    if (!registry_)
        return std::nullopt;
    auto found = registry_->read(hive::current_user, settings_key_, name);
    if (const auto* text = std::get_if<std::string>(&found.data); found.ok() && text)
        return *text;
    return std::nullopt;
}

std::optional<std::uint32_t> Library::read_number(const std::string& name)
{
    if (!registry_)
        return std::nullopt;
    auto found = registry_->read(hive::current_user, settings_key_, name);
    if (const auto* number = std::get_if<std::uint32_t>(&found.data); found.ok() && number)
        return *number;
    return std::nullopt;
}

void Library::notify(std::uintptr_t window, unsigned state, long error)
{
    // Posted, never sent: the user-interface thread may itself be waiting on the library.
    if (window && hooks_.post)
        hooks_.post(window, WM_RASDIALEVENT, error ? ras::state_disconnected : state, error);
}

int Library::State()
{
    // The lock is passed on to show that state_locked runs with mutex_ held.
    std::unique_lock lock(mutex_);
    return state_locked(lock);
}

// Returns 0 while dialling or connecting, 1 when connected, 2 when not connected, and 3 when no
// phonebook entry is set. A handle whose recorded state is above 1 is queried. A handle still at
// state 0 or 1 belongs to a dial in progress and is reported as 0 without a query, since its
// events update last_state_.
int Library::state_locked(std::unique_lock<std::mutex>&)
{
    // A connection found among the active ones is watched from the first step again, once.
    for (int round = 0; round < 2; ++round) {
        if (last_state_ > 1) {
            if (handle_) {
                auto now = ras_.status(handle_);
                if (now.error == 0) {
                    last_state_ = now.state;
                    return now.state < ras::state_connected ? 0 : now.state == ras::state_connected ? 1 : 2;
                }
            }
            // A failed status query means the handle is gone, so it is dropped and the active
            // connections are searched.
            handle_ = 0;
            last_state_ = ras::state_disconnected;
        } else if (handle_) {
            return 0;
        }
        auto active = ras_.active_connections();
        auto entry = read_text("Phonebook Entry");
        if (!entry)
            return 3;
        auto found = std::find_if(active.connections.begin(), active.connections.end(),
            [&](const ras::active_connection& c) { return c.entry == *entry; });
        // A failed listing reads as not connected.
        if (active.error || found == active.connections.end())
            return 2;
        // Not dialled here: watched, never hung up.
        handle_ = found->handle;
        dialled_here_ = false;
        // last_state_ 2 makes the second round query the found handle's status. If that query
        // fails, the search runs once more, and a match found then is kept but reported as 2.
        last_state_ = 2;
    }
    return 2;
}

int Library::Dial(std::uintptr_t window)
{
    stop_idle(); // a pending idle hang-up stops
    // stop_idle runs before mutex_ is taken, because it joins the idle thread, which takes mutex_
    // itself.
    std::unique_lock lock(mutex_);
    notify_window_ = window;
    dialled_here_ = false;
    // A connection already dialling or up, dialled here or found active under the same entry,
    // counts as success without a new dial.
    int now = state_locked(lock);
    if (now == 0 || now == 1)
        return 1;
    auto entry = read_text("Phonebook Entry");
    if (!entry) {
        notify(window, ras::state_disconnected, ras::error_cannot_find_entry);
        return 0;
    }
    auto params = ras_.get_entry_dial_params(*entry);
    if (params.error) {
        notify(window, ras::state_disconnected, params.error);
        return 0;
    }
    params.params.entry = *entry;
    // State 0 with no handle yet: a State call made during this dial finds no handle and searches
    // the active connections.
    last_state_ = 0;
    handle_ = 0;
    // The callback holds only a weak pointer to the anchor, so it neither keeps the anchor alive
    // nor reaches a destroyed library.
    std::weak_ptr<callback_anchor> anchor = anchor_;
    auto started = ras_.dial(params.params, [anchor](unsigned state, long error) {
        if (auto held = anchor.lock()) {
            std::lock_guard hold(held->mutex);
            if (held->library)
                held->library->on_dial_event(state, error);
        }
    });
    if (started.error) {
        trace("Dunvell_Dial() -- the dial could not start: error " + std::to_string(started.error) + "\n");
        notify(window, ras::state_disconnected, started.error);
        return 0;
    }
    handle_ = started.handle;
    // Only a started dial with a handle counts as dialled here, and GoIdle requires that before it
    // hangs up.
    dialled_here_ = handle_ != 0;
    return 1;
}

void Library::on_dial_event(unsigned state, long error)
{
    std::uintptr_t window = 0;
    {
        std::lock_guard lock(mutex_);
        // An error always records the disconnected state.
        last_state_ = error ? ras::state_disconnected : state;
        window = notify_window_;
    }
    // The window is notified after mutex_ is released.
    notify(window, state, error);
}

int Library::ConnectionInUse()
{
    ras::connection_handle handle = 0;
    {
        std::unique_lock lock(mutex_);
        // Only a connected line is checked; the lock is dropped before the projection and table
        // reads.
        if (state_locked(lock) != 1)
            return 0;
        handle = handle_;
    }
    auto link = ras_.projection(handle);
    if (link.error)
        return 0;
    auto address = ras::parse_ipv4(link.address);
    // A link without an IPv4 address is reported as not in use.
    if (!address)
        return 0;
    std::optional<std::string> table;
    if (SnmpDllOK() == 1)
        table = ras::read_tcp_table_file(tcp_table_);
    // An unreadable table shows an error naming its path and counts as not in use.
    if (!table) {
        if (hooks_.show_message)
            hooks_.show_message(platform::ui::format_message(text(IDS_TCP_TABLE_UNREADABLE), {tcp_table_}),
                text(IDS_ERROR_CAPTION));
        return 0;
    }
    // The line is in use when the table holds a live TCP connection on the link's address.
    return ras::carries_live_tcp(ras::parse_tcp_table(*table), *address) ? 1 : 0;
}

void Library::stop_idle()
{
    {
        std::lock_guard lock(mutex_);
        // Setting the flag and waking any waiter before taking idle_mutex_ lets a running idle
        // thread end, which the join below needs.
        cancelled_ = true;
    }
    cancel_signal_.notify_all();
    std::lock_guard idle_lock(idle_mutex_);
    {
        // A thread started while this one waited for the idle lock is stopped too.
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    cancel_signal_.notify_all();
    // The join happens while idle_mutex_ is held, so no new idle thread can start until the old
    // one has ended.
    if (idle_.joinable())
        idle_.join();
}

void Library::WaitIdle()
{
    // Blocks until the running idle rule, if any, has finished.
    std::lock_guard idle_lock(idle_mutex_);
    if (idle_.joinable())
        idle_.join();
}

int Library::GoIdle(int wait)
{
    // A second order replaces the first, which would otherwise hang up as well.
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    cancel_signal_.notify_all();
    std::lock_guard idle_lock(idle_mutex_);
    if (idle_.joinable())
        idle_.join();
    {
        std::lock_guard lock(mutex_);
        // Only a connection this library dialled is ever hung up; a watched one returns 1 at once.
        if (!handle_ || !dialled_here_)
            return 1;
        // The flag is cleared under mutex_ before the thread starts, so a later stop_idle always
        // cancels the new thread.
        cancelled_ = false;
    }
    idle_ = std::thread([this, wait] { idle(wait != 0); });
    // With wait, the caller blocks until the rule has run, still holding idle_mutex_.
    if (wait)
        idle_.join();
    return 1;
}

bool Library::wait_cancelled(std::chrono::milliseconds period)
{
    std::unique_lock lock(mutex_);
    // True when cancelled within the period, false when the period simply ran out; the predicate
    // also catches a flag that was already set.
    return cancel_signal_.wait_for(lock, period, [this] { return cancelled_; });
}

void Library::idle(bool wait)
{
    std::optional<std::uint32_t> mode;
    std::uint32_t delay = 0;
    {
        std::lock_guard lock(mutex_);
        // Read under mutex_ because read_number uses settings_key_.
        mode = read_number("Disconnection");
        delay = read_number("Delay").value_or(0);
    }
    // Mode 0, or no mode, never hangs up. Mode 1 hangs up unless the line carries live TCP. Mode 2
    // hangs up at once when waited for, and otherwise after Delay minutes. Any other mode hangs up
    // at once.
    switch (mode.value_or(0)) {
    case 0:
        return;
    case 1:
        if (ConnectionInUse() == 1)
            return;
        break;
    case 2:
        if (wait)
            break;
        // With Delay 3 the loop waits timing_.minute three times and minutes_waited_ reaches 3,
        // then it hangs up, unless the line dropped or a cancel came first. Delay 0 hangs up at
        // once.
        for (std::uint32_t minute = 0; minute < delay; ++minute) {
            if (State() == 2)
                return; // the line is already down
            if (wait_cancelled(timing_.minute))
                return; // a new dial
            std::lock_guard lock(mutex_);
            ++minutes_waited_;
        }
        break;
    default:
        break;
    }
    hang_up(wait);
}

void Library::hang_up(bool wait)
{
    ras::connection_handle handle = 0;
    std::uintptr_t window = 0;
    {
        std::lock_guard lock(mutex_);
        // A line known to be down (its dial failed, or it was found gone on the way here)
        // has nothing to hang up, and nothing failed.
        if (!handle_ || last_state_ == ras::state_disconnected) {
            handle_ = 0;
            return;
        }
        // The handle and window are copied so the hang-up and its waits run without mutex_ held.
        handle = handle_;
        window = notify_window_;
    }
    long error = ras_.hang_up(handle);
    if (error) {
        trace("Dunvell_GoIdle() -- hang-up failed: error " + std::to_string(error) + "\n");
        // A failed hang-up is reported to the dialling window as a disconnect with the error.
        notify(window, ras::state_disconnected, error);
        return;
    }
    if (!wait)
        return;
    // The line is released a little after the hang-up; the caller waits for it, within a limit.
    auto deadline = std::chrono::steady_clock::now() + timing_.release_limit;
    // The line counts as released once its status query returns the invalid-handle error; it is
    // polled every release_poll until release_limit has passed.
    while (ras_.status(handle).error != ras::error_invalid_handle) {
        if (std::chrono::steady_clock::now() >= deadline) {
            trace("Dunvell_GoIdle() -- the connection was not released within "
                + std::to_string(timing_.release_limit.count()) + " ms\n");
            return;
        }
        // A cancel during the wait ends it and leaves the handle recorded.
        if (wait_cancelled(timing_.release_poll))
            return;
    }
    std::lock_guard lock(mutex_);
    // The handle is cleared only if no new dial has replaced it in the meantime.
    if (handle_ == handle) {
        handle_ = 0;
        last_state_ = ras::state_disconnected;
    }
}

int Library::RASCfgDialog(std::uintptr_t parent)
{
    // The settings dialog also requires a usable dial-up layer, which ShowDialingDlg does not
    // check.
    if (RASDllOK() != 1 || !hooks_.settings_dialog)
        return 0;
    // The dialog receives a copy of the current settings key, taken under the lock.
    return hooks_.settings_dialog(parent, settings_key(), settings_mode);
}

int Library::ShowDialingDlg(std::uintptr_t parent)
{
    if (!hooks_.settings_dialog)
        return 0;
    return hooks_.settings_dialog(parent, settings_key(), dialling_mode);
}

}
