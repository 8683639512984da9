/*
 * Tests dunvell::Library against an in-memory registry store and a scripted dial-up layer, with
 * hooks that record each posted notice and shown message instead of reaching a real window. The
 * fixture makes "Work" the current configuration and points its entry at "Work", so most tests
 * only set settings values and call connect() before exercising Dial, State, GoIdle and the idle
 * rule. Posted notices pile up in a shared vector behind a mutex, and taken() drains it, so each
 * check sees only the notices since the last one. A fake TCP table file stands in for live sockets
 * when the library judges whether the connection is in use. Error and state texts come from the
 * library's string file, so those tests also check that the file was found.
 */
#include "dialup/library.h"
#include "platform/registry/file_store.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/memory_store.h"
#include "platform/testing/platform_probes.h"
#include "platform/testing/temporary_folder.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/testing/manual_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

using platform::registry::hive;
namespace ras = platform::ras;

namespace {

// Parent of every configuration's settings: with no "Active Config" value the library uses this
// key itself, and for a named configuration it uses "<name>\RAS Settings" below it.
const std::string configurations = "Software\\Holvane\\Talverin\\Configurations";
// The settings key SetCurrentConfig("Work") creates and selects, and where set() writes.
const std::string work_key = configurations + "\\Work\\RAS Settings";

// One posted dial event: the window given to Dial, the state carried in wparam and the error in
// lparam; the defaulted == lets whole vectors be compared.
struct notice {
    std::uintptr_t window;
    std::uintptr_t state;
    std::intptr_t error;
    bool operator==(const notice&) const = default;
};

platform::strings::string_table library_strings()
{
    // The state and error texts the tests expect are loaded from this file, so a missing file
    // shows up as empty or failing lookups.
    return platform::strings::string_table::load(std::string(DUNVELL_SHARE_DIR) + "/strings.txt");
}

// The library on the scripted dial-up networking, with the "Work" configuration current,
// its entry "Work" configured and one-millisecond minutes.
struct dunvell_fixture {
    // Members are built in declaration order, so tcp_table can use folder above it, and library,
    // declared last, is built after and destroyed before everything it is given.
    platform::testing::memory_store store;
    platform::testing::scripted_dialup ras;
    platform::strings::string_table strings = library_strings();
    platform::testing::temporary_folder folder;
    std::mutex mutex;
    std::vector<notice> notices;
    std::vector<std::string> messages;
    std::string tcp_table = folder.file("tcp");
    // Held in an optional so it can be built once the hooks and timing are ready, and so tests can
    // end it early with reset().
    std::optional<dunvell::Library> library;

    // One millisecond per minute makes waits of several idle minutes finish at once; tests pass an
    // hour to keep an idle wait pending.
    explicit dunvell_fixture(std::chrono::milliseconds minute = std::chrono::milliseconds(1))
    {
        ras.is_usable = true;
        ras.entry_names = {"Work", "Home"};
        dunvell::library_hooks hooks;
        // Any message other than WM_RASDIALEVENT fails the test; true tells the library the post
        // went through.
        hooks.post = [this](std::uintptr_t window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
            EXPECT_EQ(id, dunvell::WM_RASDIALEVENT);
            std::lock_guard lock(mutex);
            notices.push_back({window, wparam, lparam});
            return true;
        };
        hooks.show_message = [this](const std::string& text, const std::string& caption) {
            std::lock_guard lock(mutex);
            messages.push_back(caption + ": " + text);
        };
        dunvell::library_timing timing;
        timing.minute = minute;
        // How often the library asks whether a hung-up line has been released; the scripted
        // dial-up answers "released" after release_after_asks asks.
        timing.release_poll = std::chrono::milliseconds(1);
        library.emplace(&store, ras, strings, hooks, timing, tcp_table);
        EXPECT_EQ(library->SetCurrentConfig("Work"), 0);
        set("Phonebook Entry", std::string("Work"));
    }

    void set(const std::string& name, platform::registry::value value)
    {
        ASSERT_EQ(store.write(hive::current_user, work_key, name, std::move(value)), platform::registry::status::ok);
    }

    // Takes and clears the notices under the lock, so notices posted meanwhile land either in this
    // result or the next, never lost.
    std::vector<notice> taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(notices, {});
    }

    // Dials and lets the connection come up.
    void connect()
    {
        // Window 7 is an arbitrary handle that comes back in each notice; the notices of the dial
        // are dropped so the test starts with none.
        ASSERT_EQ(library->Dial(7), 1);
        ras.step(ras::state_connected);
        ASSERT_EQ(library->State(), 1);
        taken();
    }

    void write_tcp_table(const std::string& text)
    {
        // Replaces the whole file, so each row of a table test is read alone.
        std::ofstream(tcp_table) << text;
    }
};

const char* const tcp_heading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// 10.1.2.3:40000 to 93.184.216.34:80, in the kernel's byte order of this machine.
std::string tcp_line(const std::string& local, const std::string& remote, const std::string& state)
{
    // Only the addresses and the state field vary; the columns after them are fixed filler.
    return "   0: " + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000  1000 0 1 1\n";
}

std::string hex_address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}

TEST(DunvellLibrary, UnusableDialUpAnswersZeroAndRunsNoDialog)
{
    platform::testing::memory_store store;
    platform::testing::switchable_dialup ras;
    auto strings = library_strings();
    int dialogs = 0;
    dunvell::library_hooks hooks;
    std::vector<int> modes;
    // The comma expression records the mode, counts the call and returns 1.
    hooks.settings_dialog = [&](std::uintptr_t, const std::string&, int mode) { return modes.push_back(mode), ++dialogs, 1; };
    dunvell::Library library(&store, ras, strings, hooks);
    EXPECT_EQ(library.RASDllOK(), 0);
    EXPECT_EQ(library.RASCfgDialog(0), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(library.Dial(0), 0);
    EXPECT_EQ(library.State(), 3); // no entry configured

    // Hooks are passed at construction, so a second library is built to use the new dialog hook
    // below.
    ras.is_usable = true;
    EXPECT_EQ(library.RASDllOK(), 1);
    ASSERT_EQ(library.SetCurrentConfig("Work"), 0);
    std::string shown_for;
    hooks.settings_dialog = [&](std::uintptr_t, const std::string& key, int mode) {
        return modes.push_back(mode), shown_for = key, 1;
    };
    dunvell::Library usable(&store, ras, strings, hooks);
    ASSERT_EQ(usable.SetCurrentConfig("Work"), 0);
    EXPECT_EQ(usable.RASCfgDialog(0), 1);
    EXPECT_EQ(usable.ShowDialingDlg(0), 1);
    EXPECT_EQ(shown_for, work_key);
    // The settings dialog and the dialling dialog both receive the current settings key and differ
    // only in the mode.
    EXPECT_EQ(modes, (std::vector<int> {dunvell::settings_mode, dunvell::dialling_mode}));
}

TEST(DunvellLibrary, SetCurrentConfigCreatesTheSettingsKeyAndRefusesNoName)
{
    platform::testing::memory_store store;
    platform::testing::switchable_dialup ras;
    auto strings = library_strings();
    dunvell::Library library(&store, ras, strings);
    EXPECT_EQ(library.SetCurrentConfig("Work"), 0);
    EXPECT_TRUE(store.key_exists(hive::current_user, work_key));
    EXPECT_EQ(library.settings_key(), work_key);

    // The snapshot proves the refused names wrote nothing and kept the previous settings key.
    auto before = store.snapshot();
    EXPECT_EQ(library.SetCurrentConfig(""), dunvell::error_invalid_parameter);
    EXPECT_EQ(library.SetCurrentConfig(nullptr), dunvell::error_invalid_parameter);
    EXPECT_EQ(store.snapshot(), before);
    EXPECT_EQ(library.settings_key(), work_key);

    // Only the next write fails, so creating the "Home" key fails and leaves no key behind.
    store.fail_next_writes(1);
    EXPECT_NE(library.SetCurrentConfig("Home"), 0); // the store's failure is answered
    EXPECT_FALSE(store.key_exists(hive::current_user, configurations + "\\Home"));

    dunvell::Library without_store(nullptr, ras, strings);
    EXPECT_EQ(without_store.SetCurrentConfig("Work"), dunvell::error_store_unusable);

    // A damaged store file keeps nothing: that is answered, and the file stays as it was.
    platform::testing::temporary_folder folder;
    const auto damaged = folder.file("registry.txt");
    std::ofstream(damaged) << "not a store\n";
    // The file holds no valid store, so the library must report it instead of rewriting the file.
    platform::registry::file_store file(damaged);
    dunvell::Library over_damaged(&file, ras, strings);
    EXPECT_EQ(over_damaged.SetCurrentConfig("Work"), dunvell::error_store_unusable);
    EXPECT_EQ(platform::testing::read_file(damaged), "not a store\n");
}

TEST(DunvellLibrary, StartsWithTheActiveConfigurationsSettings)
{
    platform::testing::memory_store store;
    platform::testing::switchable_dialup ras;
    auto strings = library_strings();
    EXPECT_EQ(dunvell::Library(&store, ras, strings).settings_key(), configurations);
    ASSERT_EQ(store.write(hive::current_user, configurations, "Active Config", std::string("Home")),
        platform::registry::status::ok);
    // Loading only reads "Active Config"; the Home key is not created until SetCurrentConfig.
    EXPECT_EQ(dunvell::Library(&store, ras, strings).settings_key(), configurations + "\\Home\\RAS Settings");
    EXPECT_FALSE(store.key_exists(hive::current_user, configurations + "\\Home")); // loading creates nothing
}

// The idle-disconnect rule after a broadcast, one case a row.
TEST(DunvellLibrary, IdleRuleHangsUpAsTheSettingsSay)
{
    // disconnection and delay are written only when present; in_use picks an established or
    // closing TCP row; wait is passed to GoIdle; hung_up and minutes are the expected results.
    struct row {
        const char* what;
        std::optional<platform::registry::value> disconnection;
        std::optional<std::uint32_t> delay;
        bool in_use;
        int wait;
        bool hung_up;
        int minutes;
    };
    // With one-millisecond minutes, "mode 2, delay 3" hangs up after 3 minutes; a waiting caller
    // in mode 2 hangs up at once, so 0 minutes are counted.
    const row rows[] = {
        {"mode 0 keeps the line", std::uint32_t {0}, std::nullopt, false, 0, false, 0},
        {"missing keeps the line", std::nullopt, std::nullopt, false, 0, false, 0},
        {"REG_SZ keeps the line", std::string("2"), std::uint32_t {3}, false, 0, false, 0},
        {"mode 1, in use", std::uint32_t {1}, std::nullopt, true, 0, false, 0},
        {"mode 1, not in use", std::uint32_t {1}, std::nullopt, false, 0, true, 0},
        {"mode 2, delay 3", std::uint32_t {2}, std::uint32_t {3}, false, 0, true, 3},
        {"mode 2, delay 0", std::uint32_t {2}, std::uint32_t {0}, false, 0, true, 0},
        {"mode 2, no delay", std::uint32_t {2}, std::nullopt, false, 0, true, 0},
        {"mode 2, waiting caller", std::uint32_t {2}, std::uint32_t {3}, false, 1, true, 0},
        {"mode 7", std::uint32_t {7}, std::nullopt, false, 0, true, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        dunvell_fixture f;
        if (r.disconnection)
            f.set("Disconnection", *r.disconnection);
        if (r.delay)
            f.set("Delay", *r.delay);
        // Port 9C40 is 40000 and 0050 is 80 in hex.
        auto link = hex_address(10, 1, 2, 3) + ":9C40";
        f.write_tcp_table(std::string(tcp_heading)
            + tcp_line(link, hex_address(93, 184, 216, 34) + ":0050", r.in_use ? "01" : "06"));
        f.connect();
        EXPECT_EQ(f.library->GoIdle(r.wait), 1);
        // Waits for the idle work so the hang-up and minute count are final before checking.
        f.library->WaitIdle();
        EXPECT_EQ(f.ras.hung_up(), r.hung_up ? std::vector<std::string> {"Work"} : std::vector<std::string> {});
        EXPECT_EQ(f.library->idle_minutes_waited(), r.minutes);
        EXPECT_TRUE(f.taken().empty());
        EXPECT_TRUE(f.messages.empty());
    }
}

TEST(DunvellLibrary, NewDialDuringTheIdleWaitKeepsTheLine)
{
    // Hour-long minutes keep the idle thread waiting until Dial stops it.
    dunvell_fixture f(std::chrono::hours(1));
    f.set("Disconnection", std::uint32_t {2});
    f.set("Delay", std::uint32_t {3});
    f.connect();
    EXPECT_EQ(f.library->GoIdle(0), 1);
    // Connected: nothing to dial, and the waiting idle thread is stopped and joined.
    EXPECT_EQ(f.library->Dial(7), 1);
    EXPECT_TRUE(f.ras.hung_up().empty());
    EXPECT_TRUE(f.taken().empty());
    // Only connect()'s dial was sent.
    EXPECT_EQ(f.ras.dials().size(), 1u);
}

TEST(DunvellLibrary, SecondIdleOrderReplacesTheFirstSoTheLineIsHungUpOnce)
{
    dunvell_fixture f(std::chrono::hours(1));
    f.set("Disconnection", std::uint32_t {2});
    f.set("Delay", std::uint32_t {3});
    f.connect();
    EXPECT_EQ(f.library->GoIdle(0), 1);
    // The line counts as released only on the third ask, so GoIdle(1) must wait for it.
    f.ras.release_after_asks = 3;
    EXPECT_EQ(f.library->GoIdle(1), 1); // hangs up at once, returns once released
    EXPECT_EQ(f.ras.hung_up(), std::vector<std::string> {"Work"});
    // Released and hung up, so the state is 2 and a third GoIdle has nothing to hang up.
    EXPECT_EQ(f.library->State(), 2);
    EXPECT_EQ(f.library->GoIdle(1), 1); // nothing held any more
    EXPECT_EQ(f.ras.hung_up().size(), 1u);
    EXPECT_TRUE(f.taken().empty());
}

TEST(DunvellLibrary, LineDownWhileWaitingEndsWithoutHangingUp)
{
    dunvell_fixture f;
    f.set("Disconnection", std::uint32_t {2});
    f.set("Delay", std::uint32_t {3});
    f.connect();
    // The line drops before GoIdle, so the idle rule finds nothing to wait for or hang up.
    f.ras.line_down(f.ras.last_dial());
    EXPECT_EQ(f.library->GoIdle(0), 1);
    f.library->WaitIdle();
    EXPECT_TRUE(f.ras.hung_up().empty());
    EXPECT_EQ(f.library->idle_minutes_waited(), 0);
}

TEST(DunvellLibrary, HangUpErrorIsPostedAndAWaitingCallerReturns)
{
    dunvell_fixture f;
    f.set("Disconnection", std::uint32_t {7});
    f.connect();
    // The failing hang-up is posted to window 7, the one the dial used, with the error as lparam.
    f.ras.hang_up_error = 668;
    EXPECT_EQ(f.library->GoIdle(1), 1);
    EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 668}}));
}

TEST(DunvellLibrary, ReleaseWaitIsLimited)
{
    dunvell_fixture f;
    f.set("Disconnection", std::uint32_t {7});
    f.connect();
    // So many asks that the line is never released within the test.
    f.ras.release_after_asks = 1000000;
    dunvell::library_timing timing;
    timing.release_poll = std::chrono::milliseconds(1);
    timing.release_limit = std::chrono::milliseconds(20);
    // Its five-argument constructor takes the 20 ms release limit.
    dunvell::Library quick(&f.store, f.ras, f.strings, {}, timing);
    ASSERT_EQ(quick.SetCurrentConfig("Work"), 0);
    ASSERT_EQ(quick.State(), 1); // adopted: not dialled here, so never hung up
    EXPECT_EQ(quick.GoIdle(1), 1);
    EXPECT_TRUE(f.ras.hung_up().empty());
    // The library that dialled gives up waiting at its limit.
    f.library.reset();
    dunvell::Library dialler(&f.store, f.ras, f.strings, {}, timing);
    ASSERT_EQ(dialler.SetCurrentConfig("Work"), 0);
    // A new entry makes dialler dial a line of its own instead of adopting the connected Work.
    f.ras.entry_names.push_back("Spare");
    f.set("Phonebook Entry", std::string("Spare"));
    ASSERT_EQ(dialler.Dial(0), 1);
    f.ras.step(ras::state_connected);
    EXPECT_EQ(dialler.GoIdle(1), 1);
    EXPECT_EQ(f.ras.hung_up(), std::vector<std::string> {"Spare"});
    EXPECT_EQ(dialler.State(), 1); // not released yet: still watched
}

TEST(DunvellLibrary, DialReportsEachOutcome)
{
    {
        // A missing entry and an entry of the wrong value type both post the disconnected state
        // with error 623 and make Dial return 0.
        SCOPED_TRACE("no entry configured");
        dunvell_fixture f;
        ASSERT_EQ(f.store.delete_value(hive::current_user, work_key, "Phonebook Entry"), platform::registry::status::ok);
        EXPECT_EQ(f.library->Dial(7), 0);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 623}}));
    }
    {
        SCOPED_TRACE("entry of another type");
        dunvell_fixture f;
        f.set("Phonebook Entry", std::uint32_t {1});
        EXPECT_EQ(f.library->Dial(7), 0);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 623}}));
    }
    {
        SCOPED_TRACE("logon data unreadable");
        dunvell_fixture f;
        f.ras.get_params_error = 20101;
        EXPECT_EQ(f.library->Dial(7), 0);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 20101}}));
    }
    {
        SCOPED_TRACE("start error");
        dunvell_fixture f;
        f.ras.dial_error = 20004;
        EXPECT_EQ(f.library->Dial(7), 0);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 20004}}));
        EXPECT_EQ(f.library->State(), 2);
    }
    {
        SCOPED_TRACE("steps in order, then connected; a second dial sends nothing");
        dunvell_fixture f;
        // The stored logon data must reach the dial unchanged.
        f.ras.stored_params["Work"] = {"Work", "ann", "secret", "CORP"};
        EXPECT_EQ(f.library->Dial(7), 1);
        EXPECT_EQ(f.ras.dials().at(0), (ras::dial_params {"Work", "ann", "secret", "CORP"}));
        // Each intermediate step is posted with error 0 and leaves the state at 0 (dialling).
        for (unsigned state : {0u, 3u, 5u, 14u}) {
            f.ras.step(state);
            EXPECT_EQ(f.library->State(), 0);
        }
        f.ras.step(ras::state_connected);
        EXPECT_EQ(f.library->State(), 1);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, 0, 0}, {7, 3, 0}, {7, 5, 0}, {7, 14, 0}, {7, 8192, 0}}));
        // Already connected: Dial succeeds without a new dial or any notice.
        EXPECT_EQ(f.library->Dial(9), 1);
        EXPECT_TRUE(f.taken().empty());
    }
    {
        SCOPED_TRACE("failing dial");
        dunvell_fixture f;
        EXPECT_EQ(f.library->Dial(7), 1);
        f.ras.step(3);
        // A step with an error ends the dial: the error is posted with the disconnected state and
        // the state becomes 2.
        f.ras.step(5, 20019);
        EXPECT_EQ(f.library->State(), 2);
        EXPECT_EQ(f.taken(), (std::vector<notice> {{7, 3, 0}, {7, ras::state_disconnected, 20019}}));
    }
    {
        // As the program does on the failure: it goes idle at once. The line is gone, so
        // nothing is hung up and no second failure is told (before: error 6, and the user
        // was asked twice), whatever the disconnection rule.
        for (std::uint32_t mode : {1u, 2u, 7u}) {
            SCOPED_TRACE("failing dial, then idle in mode " + std::to_string(mode));
            dunvell_fixture f;
            f.set("Disconnection", mode);
            EXPECT_EQ(f.library->Dial(7), 1);
            f.ras.step(5, 20019);
            EXPECT_EQ(f.taken(), (std::vector<notice> {{7, ras::state_disconnected, 20019}}));
            EXPECT_EQ(f.library->GoIdle(1), 1);
            EXPECT_TRUE(f.taken().empty());
            EXPECT_TRUE(f.ras.hung_up().empty());
        }
    }
}

TEST(DunvellLibrary, OutsideConnectionIsWatchedNeverHungUp)
{
    dunvell_fixture f;
    f.set("Disconnection", std::uint32_t {7});
    // Outside connections are adopted only when the name matches exactly; an adopted line is never
    // hung up, even in mode 7.
    f.ras.add_outside_connection("work"); // another entry: names are compared exactly
    EXPECT_EQ(f.library->State(), 2);
    f.ras.add_outside_connection("Work");
    EXPECT_EQ(f.library->State(), 1);
    EXPECT_EQ(f.library->Dial(7), 1); // connected: nothing dialled
    EXPECT_TRUE(f.ras.dials().empty());
    EXPECT_EQ(f.library->GoIdle(1), 1);
    EXPECT_TRUE(f.ras.hung_up().empty());
}

TEST(DunvellLibrary, ConnectionInUseReadsTheTcpTable)
{
    dunvell_fixture f;
    auto link = hex_address(10, 1, 2, 3);
    struct row {
        const char* what;
        std::string table;
        int in_use;
    };
    const row rows[] = {
        {"established to the world", tcp_line(link + ":9C40", hex_address(93, 184, 216, 34) + ":0050", "01"), 1},
        {"closing", tcp_line(link + ":9C40", hex_address(93, 184, 216, 34) + ":0050", "06"), 0},
        {"to loopback", tcp_line(link + ":9C40", hex_address(127, 0, 0, 1) + ":0050", "01"), 0},
        {"to 0.x", tcp_line(link + ":9C40", hex_address(0, 0, 0, 0) + ":0000", "01"), 0},
        {"from another address", tcp_line(hex_address(192, 168, 1, 2) + ":9C40", hex_address(93, 184, 216, 34) + ":0050", "01"), 0},
        {"bad lines only", "   0: zz:zz\nnonsense\n", 0},
    };
    // Not connected, the answer is 0 whatever the table holds.
    EXPECT_EQ(f.library->ConnectionInUse(), 0); // not connected
    f.connect();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        f.write_tcp_table(std::string(tcp_heading) + r.table);
        EXPECT_EQ(f.library->ConnectionInUse(), r.in_use);
    }
    EXPECT_EQ(f.library->SnmpDllOK(), 1);
    // With the table gone, both calls answer 0 and exactly one error message is shown, naming the
    // file's path.
    std::remove(f.tcp_table.c_str());
    EXPECT_EQ(f.library->SnmpDllOK(), 0);
    EXPECT_EQ(f.library->ConnectionInUse(), 0);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "Error: The TCP connection table (" + f.tcp_table + ") could not be read");
}

TEST(DunvellLibrary, StateAndErrorTextsNeverOverrunTheBuffer)
{
    dunvell_fixture f;
    char buffer[128];
    struct state_row {
        int state;
        int result;
        const char* text;
    };
    // State -3 gets the same text as 0; states 7 and 8193 write an empty string and return 1.
    const state_row states[] = {
        {0, 28, "Dialing your dial-up server."},
        {-3, 28, "Dialing your dial-up server."},
        {5, 33, "Authenticating at dial-up server."},
        {14, 32, "Authenticated at dial-up server."},
        {8192, 31, "Dial-up connection established."},
        {7, 1, ""},
        {8193, 1, ""},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(f.library->GetStateString(s.state, buffer, sizeof buffer), s.result);
        EXPECT_STREQ(buffer, s.text);
    }
    std::memset(buffer, 'x', sizeof buffer);
    // A five-byte buffer takes four characters and the terminator; byte 5 stays untouched and the
    // result counts the characters written.
    EXPECT_EQ(f.library->GetStateString(8192, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Dial");
    EXPECT_EQ(buffer[5], 'x');
    // A null buffer or zero size writes nothing and answers 87.
    EXPECT_EQ(f.library->GetStateString(8192, nullptr, 5), 87);
    EXPECT_EQ(f.library->GetStateString(8192, buffer, 0), 87);

    EXPECT_EQ(f.library->GetErrorString(623, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "The system could not find the phone book entry for this connection.");
    std::memset(buffer, 'x', sizeof buffer);
    // Truncation writes "The" plus the terminator into four bytes and answers 603 instead of 0.
    EXPECT_EQ(f.library->GetErrorString(623, buffer, 4), 603);
    EXPECT_STREQ(buffer, "The");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(f.library->GetErrorString(20019, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "We failed to authenticate ourselves to the peer.");
    // Codes without text, including negative ones, clear the buffer and answer 87.
    EXPECT_EQ(f.library->GetErrorString(12345, buffer, sizeof buffer), 87);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(f.library->GetErrorString(-1, buffer, sizeof buffer), 87);
    EXPECT_EQ(f.library->GetErrorString(623, nullptr, 10), 87);
    EXPECT_EQ(f.library->GetErrorString(623, buffer, 0), 87);
}

TEST(DunvellLibrary, EveryErrorTheLibraryAnswersHasAText)
{
    dunvell_fixture f;
    char buffer[256];
    // The registry results of SetCurrentConfig, the store's absence, the buffer and
    // parameter errors, the connection's and pppd's.
    std::vector<long> codes {2, 5, 6, 13, 87, 161, 603, 623, 730, 1009, 1117, 1450, 20100, 20101};
    // Adds 20001 through 20021, one per status from 1 to 21.
    for (long status = 1; status <= 21; ++status)
        codes.push_back(20000 + status);
    for (long code : codes) {
        EXPECT_EQ(f.library->GetErrorString(code, buffer, sizeof buffer), 0) << code;
        EXPECT_STRNE(buffer, "") << code;
    }
}

// Notices reach the window through the user-interface thread's queue, in order, and stop
// once the window is gone.
TEST(DunvellLibrary, NoticesArePostedToALiveWindowOnly)
{
    platform::ui::testing::ManualClock ticks;
    platform::ui::MessageQueue queue(ticks);
    std::vector<notice> received;
    platform::ui::window_options options;
    options.handler = [&](const platform::ui::message& m) -> std::intptr_t {
        if (m.id == dunvell::WM_RASDIALEVENT)
            received.push_back({m.window, m.wparam, m.lparam});
        return 0;
    };
    auto window = queue.create_window(options);

    platform::testing::memory_store store;
    platform::testing::scripted_dialup ras;
    ras.is_usable = true;
    ras.entry_names = {"Work"};
    auto strings = library_strings();
    dunvell::library_hooks hooks;
    // Posts go through the queue, so nothing arrives until pump() runs on this thread.
    hooks.post = [&queue](std::uintptr_t w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
        return queue.post(w, id, wp, lp);
    };
    dunvell::Library library(&store, ras, strings, hooks);
    ASSERT_EQ(library.SetCurrentConfig("Work"), 0);
    ASSERT_EQ(store.write(hive::current_user, work_key, "Phonebook Entry", std::string("Work")),
        platform::registry::status::ok);
    ASSERT_EQ(library.Dial(window), 1);
    ras.step(3);
    ras.step(5);
    queue.pump();
    EXPECT_EQ(received, (std::vector<notice> {{window, 3, 0}, {window, 5, 0}}));
    // After the window is gone, the connected step's post is dropped, yet the library still
    // records the state as connected.
    queue.destroy_window(window);
    ras.step(ras::state_connected);
    queue.pump();
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(library.State(), 1);
}

// Dial, State and GoIdle from two threads while the dial's steps arrive on a third.
TEST(DunvellLibrary, CallsFromSeveralThreadsShareOneState)
{
    // With hour-long minutes and Delay 1, no idle wait ends, so any hang-up could only come from a
    // wrong order.
    dunvell_fixture f(std::chrono::hours(1));
    f.set("Disconnection", std::uint32_t {2});
    f.set("Delay", std::uint32_t {1});
    ASSERT_EQ(f.library->Dial(7), 1);
    std::atomic<bool> done {false};
    // Reads State continuously while other calls change it; it may only ever see 0, 1 or 2.
    std::thread watcher([&] {
        while (!done.load()) {
            int state = f.library->State();
            EXPECT_TRUE(state == 0 || state == 1 || state == 2) << state;
        }
    });
    for (unsigned state : {3u, 5u, 14u, 8192u})
        f.ras.step(state);
    for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(f.library->GoIdle(0), 1);
        // Each Dial while connected stops the pending idle wait without dialling again.
        EXPECT_EQ(f.library->Dial(7), 1);
    }
    done = true;
    watcher.join();
    EXPECT_TRUE(f.ras.hung_up().empty());
    EXPECT_EQ(f.library->State(), 1);
}

// A dial's late steps find the library gone and are dropped.
TEST(DunvellLibrary, StepsAfterTheLibraryEndedReachNothing)
{
    dunvell_fixture f;
    ASSERT_EQ(f.library->Dial(7), 1);
    f.ras.step(3);
    // The library ends while the dial is still running; the later connected step must post
    // nothing.
    f.library.reset();
    f.ras.step(ras::state_connected);
    EXPECT_EQ(f.taken(), (std::vector<notice> {{7, 3, 0}}));
}
