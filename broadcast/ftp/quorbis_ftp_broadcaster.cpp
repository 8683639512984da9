/*
 * Runs an FTP broadcast on a worker thread. broadcast() stores the job, the credentials and an
 * observer made from the dialog's manager, then starts the thread. The thread's svc() runs run()
 * and then tells the outcome and signals the end. run() goes through steps: build the archive,
 * show its size, connect and log in, upload. It returns cancelled at any step the manager no
 * longer starts, and turns each failure into an outcome through fail(). upload_outcome maps the
 * session's result and the server's final reply to an outcome kind, taking the job number from the
 * reply.
 */
#include "broadcast/ftp/quorbis_ftp_broadcaster.h"

#include "broadcast/ftp/job_number.h"
#include "broadcast/ftp/quorbis_broadcast_dlg.h"
#include "broadcast/job/quorbis_broadcast.h"
#include "broadcast/outcome/network_cause.h"
#include "broadcast/package/quorbis_zip.h"
#include "core/errors/wizard_thrower.h"
#include "core/files/file_text.h"
#include "core/files/path_parts.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"
#include "platform/inet/inet_constants.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace broadcast {

namespace {

// Each trace is prefixed with the class name. __VA_OPT__ drops the comma when no arguments follow
// the format.
#define BROADCASTER_TRACE(format, ...) TRACE_LOG("quorbis_ftp_broadcaster::" format __VA_OPT__(, ) __VA_ARGS__)
#define CONNECTION_TRACE(format, ...) TRACE_LOG("quorbis_ftp_connection::" format __VA_OPT__(, ) __VA_ARGS__)

std::string file_name_of(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

constexpr unsigned IDS_EMPTY_ARCHIVE = 20171;
constexpr unsigned IDS_UNUSABLE_SERVER = 20172;
constexpr unsigned IDS_LINE_BREAK = 20173;
constexpr unsigned IDS_CONNECTION_FAILED = 20029; // "Connection to the %s server failed. Could not complete broadcast."
constexpr unsigned IDS_NO_JOB_NUMBER = 3193;      // "The upload finished but the service gave no job number."
constexpr unsigned IDS_NO_FINAL_ANSWER = 3194;    // ... no final answer (%s); the job may have arrived.
constexpr unsigned IDS_NOT_TAKEN = 3195;          // "The FTP server did not take the job."
constexpr unsigned IDS_UPLOAD_FAILED = 3196;      // "The upload to the FTP server failed (%s)."
constexpr unsigned IDS_NO_CONNECTION = 3197;      // "No connection to the FTP server %s (%s)."

outcome failure(unsigned id)
{
    // A failed outcome whose summary is the resource string, with no job number and no reply.
    return {outcome_kind::failed, {}, core::load_string_resource(id), {}};
}

// Ends the run with its outcome, whose summary the dialog shows: reported on the open step
// (marked failed, so leaving it does not call it completed) or, before any step, on one of
// its own.
outcome fail(hevtools::durable_operation_manager& manager, hevtools::operation_ref& step, outcome result)
{
    TRACE_LOG("quorbis_ftp_broadcaster::svc() - failed: %s %s\n", result.summary.c_str(), result.reply.c_str());
    if (!step)
        step = manager.begin_step(step_no_line, {}, nullptr);
    step->value = step_failed;
    step->status_text = result.summary;
    // Reporting sends the summary as the step's status text, which the dialog appends as a line.
    step->report_progress(-1);
    return result;
}

// A status dialog's manager shows the outcome when the end signal comes.
void tell_outcome(hevtools::durable_operation_manager& manager, const outcome& result)
{
    // Only a status dialog's manager, or its observer copy, takes an outcome. The null fallback
    // manager is skipped.
    if (auto* dialog = dynamic_cast<progressdlg_dopmanager*>(&manager))
        dialog->channel()->set_outcome(result);
}

bool is_final_reply(int code)
{
    // Codes 200 to 599 are final replies. 1xx replies are preliminary and count as no answer.
    return code >= 200 && code <= 599;
}

}

std::int32_t upload_percent(std::uint64_t done, std::uint64_t total)
{
    // An empty total and an overshoot both read as 100. For example, done 5 with total 0 gives
    // 100.
    if (total == 0 || done >= total)
        return 100;
    // In 64 bits: position * 100 overflows 32 bits from 21.5 MB.
    return static_cast<std::int32_t>(done * 100 / total);
}

outcome upload_outcome(const platform::ftp::ftp_result& result)
{
    // The reply to the upload's data: libcurl calls any but 226 and 250 a failure, yet a
    // 2xx reply to a whole file is the server's yes.
    const bool answered = is_final_reply(result.reply_code);
    // A 2xx reply counts as taken only if the file was transferred or all of it was sent. For
    // example, 226 after a full send leads to the job-number search.
    if (answered && result.reply_code < 300 && (result.transferred() || result.all_sent())) {
        const std::string number = job_number_from_reply(result.reply);
        // An empty number means the reply held no job-number line. The upload still reports as
        // sent, with the reply quoted.
        if (!number.empty())
            return {outcome_kind::sent, number, {}, {}};
        return {outcome_kind::sent_no_number, {}, core::load_string_resource(IDS_NO_JOB_NUMBER),
            quote_server_text(result.reply)};
    }
    // 4xx and 5xx final replies are the server's refusal, and their text is quoted.
    if (answered && result.reply_code >= 400)
        return {outcome_kind::refused, {}, core::load_string_resource(IDS_NOT_TAKEN), quote_server_text(result.reply)};
    const std::string cause = network_cause(result.error_number);
    // Every byte was sent but no usable reply came, so the job may have arrived. This is not
    // reported as a plain failure.
    if (result.all_sent())
        return {outcome_kind::may_have_arrived, {}, core::format_resource_cstring(IDS_NO_FINAL_ANSWER, cause.c_str()), {}};
    // A preliminary reply ("125 Data connection already open") is no answer to the job.
    return {outcome_kind::failed, {}, core::format_resource_cstring(IDS_UPLOAD_FAILED, cause.c_str()),
        answered ? quote_server_text(result.reply) : std::string()};
}

quorbis_ftp_connection::quorbis_ftp_connection(const platform::ftp::ftp_endpoint& endpoint,
    const platform::ftp::ftp_session_factory& sessions, std::stop_token stop)
{
    CONNECTION_TRACE("quorbis_ftp_connection() - start\n");
    session_ = sessions(endpoint);
    // The login callback polls the stop token, so a Cancel can cut a slow connect short.
    const platform::ftp::ftp_result login = session_->login([&stop] { return !stop.stop_requested(); });
    if (!login.transferred()) {
        CONNECTION_TRACE("quorbis_ftp_connection() - (connection == 0): %s %s\n", login.error.c_str(),
            login.reply.c_str());
        // The stop is checked first, so a cancelled login is not mistaken for a network failure.
        if (stop.stop_requested())
            throw ftp_failure({outcome_kind::cancelled, {}, {}, {}});
        // A 4xx or 5xx login reply is a refusal. Anything else, such as no reply at all, is a
        // connection failure with its network cause.
        if (login.reply_code >= 400 && login.reply_code <= 599)
            throw ftp_failure({outcome_kind::refused, {},
                core::format_resource_cstring(IDS_CONNECTION_FAILED, endpoint.host.c_str()), quote_server_text(login.reply)});
        throw ftp_failure({outcome_kind::failed, {},
            core::format_resource_cstring(IDS_NO_CONNECTION, endpoint.host.c_str(),
                network_cause(login.error_number).c_str()),
            {}});
    }
    CONNECTION_TRACE("quorbis_ftp_connection() - return\n");
}

quorbis_ftp_connection::~quorbis_ftp_connection()
{
    CONNECTION_TRACE("~quorbis_ftp_connection() - start, connection: = %p\n", static_cast<void*>(session_.get()));
    session_.reset();
    CONNECTION_TRACE("~quorbis_ftp_connection() - return\n");
}

platform::ftp::ftp_result quorbis_ftp_connection::put(const std::string& local_file, hevtools::operation_step& step)
{
    CONNECTION_TRACE("put() - start\n");
    // Cleared so an earlier status text is not sent again with each upload progress.
    step.status_text.clear();
    platform::ftp::ftp_result result = session_->upload(local_file, file_name_of(local_file),
        [&step](std::uint64_t done, std::uint64_t total) { return step.report_progress(upload_percent(done, total)); });
    CONNECTION_TRACE("put() - last response: %s, return\n", result.reply.c_str());
    return result;
}

quorbis_ftp_broadcaster::quorbis_ftp_broadcaster(ftp_broadcast_services services, const form_preparation* preparation)
    : task_object(0x100000), services_(std::move(services)), preparation_(preparation)
{
}

quorbis_ftp_broadcaster::~quorbis_ftp_broadcaster()
{
    // Joined here so the worker thread does not outlive the object it runs on.
    join_thread();
}

void quorbis_ftp_broadcaster::broadcast(broadcast_ref job, const ftp_credentials& credentials, std::uint16_t port,
    hevtools::durable_operation_manager* manager)
{
    BROADCASTER_TRACE("broadcast() - start, broadcast: = %p\n", static_cast<void*>(job.get()));
    job_ = std::move(job);
    // The task talks to its own observer: the manager may be gone before the task runs.
    observer_ = manager ? manager->make_observer() : nullptr;
    // A job with no bodies still starts the thread. stop_immediately_ makes run() fail at once, so
    // the dialog still gets an end.
    if (job_->bodies.empty()) {
        BROADCASTER_TRACE("broadcast() - post.bodies.empty()\n");
        job_->stop_immediately_ = true;
        if (preparation_)
            preparation_->host.message_box(20028, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
    } else {
        user_ = credentials.user;
        password_ = credentials.password;
        port_ = port;
        if (preparation_)
            job_->PreprocessForm(*preparation_);
    }
    BROADCASTER_TRACE("broadcast() - start broadcast\n");
    // self_ keeps the broadcaster alive for the thread, and svc() moves it out.
    self_ = shared_from_this();
    // If the thread cannot start, self_ is dropped and the observer is given the failure and the
    // end here, so the dialog still finishes.
    if (!start()) {
        self_.reset();
        hevtools::operation_ref step;
        const outcome result {outcome_kind::failed, {}, "The broadcast's thread could not be started.", {}};
        if (observer_) {
            fail(*observer_, step, result);
            // The failed step is left before the end signal. Its line event is then queued ahead
            // of the ended event, which follow_channel would otherwise drop.
            step.reset();
        }
        if (observer_) {
            tell_outcome(*observer_, result);
            observer_->signal(0);
        }
    }
    BROADCASTER_TRACE("broadcast() - return\n");
}

void quorbis_ftp_broadcaster::on_thread_start()
{
    core::set_current_thrower(&core::worker_thrower());
}

bool quorbis_ftp_broadcaster::svc()
{
    // Destroyed last: the broadcaster lives until the body has returned.
    auto keep = std::move(self_);
    BROADCASTER_TRACE("svc()  - start\n");
    hevtools::null_operation_manager fallback;
    // Without an observer the null manager absorbs every report, so run() needs no checks.
    hevtools::durable_operation_manager& manager = observer_ ? *observer_ : fallback;
    outcome result;
    try {
        result = run(manager);
    } catch (const std::exception& error) {
        // run() reports its own failures; this is the last guard so the end is never lost.
        BROADCASTER_TRACE("svc() - catched exception: %s\n", error.what());
        hevtools::operation_ref step;
        // A fresh step ref is used because the one inside run() is gone, so fail() opens a no-line
        // step for the message.
        result = fail(manager, step, {outcome_kind::failed, {}, error.what(), {}});
    }
    // The outcome is set before the signal because the dialog reads result() on the ended event.
    // In the other order the dialog would fall back to its own outcome.
    tell_outcome(manager, result);
    manager.signal(outcome_succeeded(result.kind) ? 1 : 0);
    // The observer, and with it this task's share of the channel, is released on the worker.
    observer_.reset();
    BROADCASTER_TRACE("svc() - return false\n");
    return false;
}

outcome quorbis_ftp_broadcaster::run(hevtools::durable_operation_manager& manager)
{
    hevtools::operation_ref step;
    if (job_->stop_immediately_) {
        BROADCASTER_TRACE("svc() - stop_immediately_, return false\n");
        return fail(manager, step, {outcome_kind::failed, {}, job_->stopped_summary(), {}});
    }
    // A step is refused once the user stopped the broadcast or the dialog went.
    auto stage_refused = [&] {
        BROADCASTER_TRACE("svc() - stage is not enabled, return false\n");
        return outcome {outcome_kind::cancelled, {}, {}, {}};
    };

    BROADCASTER_TRACE("Step 1: build the broadcast's arcive\n");
    step = manager.begin_step(step_main_line, core::load_string_resource(20017), nullptr);
    if (!step->started())
        return stage_refused();
    std::optional<quorbis_zip> package;
    try {
        job_->adopt_form_folders(services_.greetings_file(*job_));
        package.emplace(false, true);
        command_file_inputs inputs = services_.command_inputs();
        // The job decides the send-friend flag, overriding the value from the settings.
        inputs.send_friend = job_->IsUseSendFriendStatment();
        package->write_command_file(job_, inputs, services_.zone);
        package->build_archive(manager.stop_token());
    } catch (const std::exception& error) {
        // A throw after a stop is read as the stop, not as a build failure.
        if (manager.stop_token().stop_requested())
            return stage_refused();
        return fail(manager, step, {outcome_kind::failed, {}, core::format_resource_cstring(3149, error.what()), {}});
    }
    const std::string archive = package->compressed_file();
    std::error_code size_error;
    const auto archive_size = std::filesystem::file_size(archive, size_error);
    // A missing or zero-byte archive fails before any connection is made.
    if (size_error || archive_size == 0)
        return fail(manager, step, failure(IDS_EMPTY_ARCHIVE));

    BROADCASTER_TRACE("Step 1.5: set archive size\n");
    {
        const std::string size = core::format_file_size(archive, "%s Mb", "%s Kb", "%s b", core::grouped_number_format(","));
        auto size_step = manager.begin_step(step_second_line, core::format_resource_cstring(3099, size.c_str()), step);
        if (!size_step->started())
            return stage_refused();
    }

    BROADCASTER_TRACE("Step 2: connect to the FTP site\n");
    const auto host = services_.server.quorbis_ftp_server();
    const auto port = services_.server.quorbis_ftp_port(port_);
    // The archive step is left before the connect step begins, so the dialog shows it completed
    // first.
    step.reset();
    step = manager.begin_step(step_main_line,
        core::format_resource_cstring(20018, host.value_or(services_.server.value()).c_str(), user_.c_str()), nullptr);
    if (!step->started())
        return stage_refused();
    // Checked after the step has started, so the failure appears on the connect line.
    if (!host || !port)
        return fail(manager, step, {outcome_kind::failed, {},
            core::format_resource_cstring(IDS_UNUSABLE_SERVER, services_.server.value().c_str()), {}});
    // Credentials that cannot go into an FTP command are refused before any connection is made.
    if (!platform::ftp::usable_in_command(user_) || !platform::ftp::usable_in_command(password_))
        return fail(manager, step, failure(IDS_LINE_BREAK));
    std::optional<quorbis_ftp_connection> connection;
    try {
        connection.emplace(platform::ftp::ftp_endpoint {*host, *port, user_, password_}, services_.sessions,
            manager.stop_token());
    } catch (const ftp_failure& error) {
        // A cancelled login ends the run as cancelled, with nothing shown.
        if (error.result().kind == outcome_kind::cancelled)
            return stage_refused();
        return fail(manager, step, error.result());
    }

    BROADCASTER_TRACE("Step 3: uploading archive to the FTP site\n");
    step.reset();
    step = manager.begin_step(step_main_line, core::format_resource_cstring(20019, file_name_of(archive).c_str()), nullptr);
    if (!step->started())
        return stage_refused();
    const platform::ftp::ftp_result result = connection->put(archive, *step);
    // The session and the package are released right after the upload, before the result is
    // judged.
    connection.reset();
    package.reset();
    CONNECTION_TRACE("put() - %d bytes of %d sent, %s\n", static_cast<int>(result.sent), static_cast<int>(result.size),
        result.error.c_str());
    // The user's stop (or the dialog gone) answered a progress report: nothing is shown.
    if (result.error_number == platform::inet::error_internet_operation_cancelled)
        return outcome {outcome_kind::cancelled, {}, {}, {}};
    const outcome ended = upload_outcome(result);
    if (!outcome_succeeded(ended.kind))
        return fail(manager, step, ended);
    // The reply goes to the dialog as the last status text.
    step->status_text = result.reply;
    // Reported at 100, so the reply text reaches the dialog with a full bar.
    step->report_progress(100);
    // Left before returning, so its line shows completed before svc() sends the end.
    step.reset();
    return ended;
}

}
