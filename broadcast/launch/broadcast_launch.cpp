/*
 * Routes a built job to one transport on the user-interface thread. The busy flag is taken
 * atomically, so a second dispatch is refused. Then the settings dialog and the configured
 * transport are checked, the settings dialog runs, dial-up may follow, and the form is prepared
 * before the transport runs. FTP, SMTP and HTTP(S) run to their end here, and WM_USER+1 is posted
 * afterwards. Simple MAPI moves to a jthread, which takes over the busy flag and clears it through
 * its on_end callback; busy_hold clears the flag on every other exit, thrown ones included.
 */
#include "broadcast/launch/broadcast_launch.h"

#include "broadcast/child/run_hidden_and_wait.h"
#include "broadcast/job/form_preparation.h"
#include "broadcast/launch/mapi_send_thread.h"

#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/threads/thread_queue.h"

#include <chrono>
#include <stdexcept>

namespace broadcast {

namespace {

using namespace std::chrono_literals;
using platform::ui::MB_ICONERROR;
using platform::ui::MB_ICONEXCLAMATION;
using platform::ui::MB_OK;

// The dial's state is not read until 2000 ms after Dial was called; the poll period is both the
// wake timer's interval and wait_until_done's sleep.
constexpr auto dial_settle_time = 2000ms;
constexpr auto dial_poll_period = 100ms;
// Any state other than these two counts as a failed dial in dial_up.
constexpr int dial_connecting = 0;
constexpr int dial_connected = 1;

// The busy flag is held until the transport ends; a worker takes it over.
class busy_hold {
public:
    explicit busy_hold(std::atomic<bool>& flag) : flag_(&flag) { }
    ~busy_hold()
    {
        if (flag_)
            flag_->store(false);
    }
    busy_hold(const busy_hold&) = delete;
    busy_hold& operator=(const busy_hold&) = delete;
    // After this the destructor leaves the flag set, and the Simple MAPI worker clears it instead.
    void hand_over() { flag_ = nullptr; }

private:
    std::atomic<bool>* flag_;
};

// The name of a transport (0 FTP, 1 SMTP, 3 HTTP(S)) whose slot is empty; null otherwise.
const char* missing_transport(const transport_set& transports, int transport)
{
    // Transport 2 never gives a name here: a missing Simple MAPI sender is caught by the worker,
    // which reports the mail system as not installed.
    if (transport == 0 && !transports.ftp)
        return "FTP";
    if (transport == 1 && !transports.smtp)
        return "SMTP";
    if (transport == 3 && !transports.http)
        return "HTTP(S)";
    return nullptr;
}

}

void broadcast_launch::post_broadcast_end()
{
    services_.queue.post(services_.queue.main_window(), platform::threads::WM_USER + 1);
}

void broadcast_launch::wait_until_done()
{
    // Pumping keeps the worker's prompts, which run through this queue, answered while the flag is
    // still set.
    while (busy()) {
        services_.queue.pump();
        platform::threads::wait(static_cast<std::uint32_t>(dial_poll_period.count()));
    }
}

void broadcast_launch::DispatchBroadcast(broadcast_ref job)
{
    if (!job)
        return;
    // The flag was already true, so the hold is not made and the running broadcast's flag is left
    // untouched.
    if (busy_.exchange(true)) {
        TRACE_LOG("CMainFrame::DispatchBroadcast() -- a broadcast is under way: refused\n");
        return;
    }
    // From here any return or throw, command_aborted from run_settings included, frees the flag.
    busy_hold hold(busy_);
    if (!services_.run_settings)
        throw std::runtime_error("Broadcasting needs the broadcast settings dialog, which this build does not have");
    auto account = services_.account();
    // With no transport set and no HTTP(S) slot, the next line throws "The HTTP(S) transport is
    // not available in this build".
    int transport = account.transport.value_or(3);
    if (auto missing = missing_transport(services_.transports, transport))
        throw std::runtime_error(std::string("The ") + missing + " transport is not available in this build");
    services_.run_settings(job);
    // When the dial-up library is unavailable, the send goes on anyway; when dial_up gives up, the
    // user has already been told, and nothing is posted.
    if (account.connection == 1) {
        if (services_.dialup.RASDllOK() != 1)
            TRACE_LOG("CMainFrame::DispatchBroadcast() -- dial-up networking is unavailable: sending over the "
                      "existing connection\n");
        else if (!dial_up(account.name))
            return;
    }
    switch (transport) {
    case 0:
        // The FTP broadcaster prepares the form and tests for bodies itself.
        services_.transports.ftp(std::move(job), form_preparation_for_view());
        post_broadcast_end();
        return;
    case 1:
    case 3:
        // An empty job still reaches the transport, flagged to stop at once.
        prepare(*job);
        (transport == 1 ? services_.transports.smtp : services_.transports.http)(std::move(job));
        post_broadcast_end();
        return;
    case 2:
        prepare(*job);
        start_simple_mapi(std::move(job), account);
        // Only reached once the worker thread exists; if anything before this throws, the hold
        // frees the flag.
        hold.hand_over();
        return;
    default:
        // An unknown transport, such as 7, posts no WM_USER+1, and the hold frees the flag.
        TRACE_LOG("CMainFrame::DispatchBroadcast() -- transport %d: nothing to do\n", transport);
        return;
    }
}

void broadcast_launch::prepare(quorbis_broadcast& job)
{
    if (job.bodies.empty()) {
        // The transport still runs and ends at once, sending nothing.
        job.stop_immediately_ = true;
        services_.ui.message_box(20028, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Skipped for an empty job, which only gets message 20028.
    job.PreprocessForm(form_preparation_for_view());
}

form_preparation broadcast_launch::form_preparation_for_view()
{
    // An absent form_creation_mode counts as false. The runner lambda captures this, so the
    // preparation is used only within the dispatch.
    return form_preparation {services_.form_creation_mode && services_.form_creation_mode(), services_.ui,
        services_.dialogs, services_.greetings_program, services_.greetings_arguments,
        [this](const std::string& program, const std::vector<std::string>& arguments) {
            return run_hidden_and_wait(services_.queue, services_.ui, program, arguments);
        }};
}

bool broadcast_launch::dial_up(const std::string& configuration)
{
    auto& queue = services_.queue;
    services_.dialup.SetCurrentConfig(configuration);
    // The line settles for two seconds from the dial's start before it is asked.
    auto start = services_.ticks.now();
    services_.dialup.Dial(queue.main_window());
    // A window of the wait's own carries the timer that wakes the loop each round.
    auto waker = queue.create_window({});
    queue.set_timer(waker, 1, dial_poll_period);
    int state = dial_connecting;
    // Each timer round re-tests this. Example: State returns 1 at 2.1 s, so the wait ends
    // connected; a 2 ends it and shows message 1150.
    bool settled = queue.run_until([&] {
        if (services_.ticks.now() - start < dial_settle_time)
            return false;
        state = services_.dialup.State();
        return state != dial_connecting;
    });
    // Destroyed on both outcomes, before the state is examined.
    queue.destroy_window(waker);
    if (!settled) {
        TRACE_LOG("CMainFrame::DispatchBroadcast() -- the program ends while dialling: broadcast abandoned\n");
        return false;
    }
    if (state != dial_connected) {
        services_.ui.message_box(1150, MB_OK | MB_ICONERROR);
        if (services_.board)
            services_.board->post_failed_before_sending();
        return false;
    }
    return true;
}

void broadcast_launch::start_simple_mapi(broadcast_ref job, const launch_account& account)
{
    // The send owns its own job reference and is moved whole into the worker.
    auto send = std::make_unique<mapi_send_job>(std::move(job));
    auto settings = services_.settings();
    send->sender = services_.transports.simple_mapi;
    send->recipient = settings.smtp_dest_addr;
    send->inputs.settings = settings.command;
    send->inputs.login_line = account.login;
    send->inputs.version = core::GetProgramVersionString();
    send->main_window = services_.queue.main_window();
    if (mapi_worker_.joinable())
        mapi_worker_.join(); // the last worker has ended: the busy flag was free
    // The lambda is mutable so that send can be moved out into mapi_send_thread.
    mapi_worker_ = std::jthread([this, send = std::move(send)](std::stop_token stop) mutable {
        mapi_send_thread(std::move(send),
            mapi_worker_services {services_.ui, services_.queue, services_.clock, [this] { busy_.store(false); },
                broadcast_log_path(), services_.board},
            stop);
    });
}

}
