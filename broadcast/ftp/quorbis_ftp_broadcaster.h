#pragma once

#include "broadcast/ftp/ftp_server_setting.h"
#include "broadcast/job/broadcast_ref.h"
#include "broadcast/job/form_preparation.h"
#include "broadcast/outcome/broadcast_outcome.h"
#include "broadcast/package/command_file.h"
#include "core/tasks/durable_operation.h"
#include "core/tasks/task_object.h"
#include "platform/ftp/ftp_session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <stdexcept>
#include <string>

namespace broadcast {

struct ftp_credentials {
    std::string user;
    std::string password;
};

// A transport that runs a job to the service and reports to an operation manager.
class quorbis_broadcaster {
public:
    virtual ~quorbis_broadcaster() = default;
    // Prepares and starts the broadcast; returns at once. The manager sees the steps,
    // progress and the end; it may be null.
    virtual void broadcast(broadcast_ref job, const ftp_credentials& credentials, std::uint16_t port,
        hevtools::durable_operation_manager* manager) = 0;
};

// What the FTP transport takes from the program.
struct ftp_broadcast_services {
    ftp_server_setting& server;
    platform::ftp::ftp_session_factory sessions;
    const time_zone& zone;
    // The command file's settings and version; the FTP command file has no "user " line.
    std::function<command_file_inputs()> command_inputs;
    // The form greetings the job adopts (form_greetings_file by default).
    std::function<std::string(const quorbis_broadcast&)> greetings_file;
};

// A failure of the FTP exchange, with the outcome the user is told.
class ftp_failure : public std::runtime_error {
public:
    explicit ftp_failure(outcome result) : std::runtime_error(result.summary), result_(std::move(result)) { }
    const outcome& result() const { return result_; }

private:
    outcome result_;
};

// One logged-in FTP connection to the service (step 2); put() stores a file on it (step 3).
class quorbis_ftp_connection {
public:
    // Logs in; throws ftp_failure when the server cannot be reached (the network's cause)
    // or refuses the account (20029 naming the host, with the server's reply). A stop
    // requested through `stop` gives the login up at once (error_internet_operation_cancelled).
    quorbis_ftp_connection(const platform::ftp::ftp_endpoint& endpoint,
        const platform::ftp::ftp_session_factory& sessions, std::stop_token stop = {});
    ~quorbis_ftp_connection();
    quorbis_ftp_connection(const quorbis_ftp_connection&) = delete;
    quorbis_ftp_connection& operator=(const quorbis_ftp_connection&) = delete;

    // Uploads the file under its own name, reporting the percent done to the step after
    // every block; an answer of stop ends the upload. The exchange's result.
    platform::ftp::ftp_result put(const std::string& local_file, hevtools::operation_step& step);

private:
    std::unique_ptr<platform::ftp::ftp_session> session_;
};

// The percent of `done` in `total`, 100 for a total of 0.
std::int32_t upload_percent(std::uint64_t done, std::uint64_t total);

// What an upload's exchange means for the user: a final 2xx reply after the whole file
// took the job (with the number of its "JOB = N" line, if any); a 4xx or 5xx reply refused
// it; a whole file without a final reply may have arrived; anything else failed.
outcome upload_outcome(const platform::ftp::ftp_result& result);

// The FTP transport as a task: builds the job's archive, logs in to the service's FTP
// server and uploads it, reporting each step. Every run ends with its outcome (told to a
// status dialog's manager) and the manager's signal: 1 when the service took the job, else
// 0 after a progress report that gives the reason. The task's thread holds a reference to
// the broadcaster until its body returns, so the dialog may go first.
class quorbis_ftp_broadcaster final : public quorbis_broadcaster,
                                      public hevtools::task_object,
                                      public std::enable_shared_from_this<quorbis_ftp_broadcaster> {
public:
    // The form preparation is used by broadcast() alone, on the caller's thread.
    quorbis_ftp_broadcaster(ftp_broadcast_services services, const form_preparation* preparation);
    ~quorbis_ftp_broadcaster() override;

    void broadcast(broadcast_ref job, const ftp_credentials& credentials, std::uint16_t port,
        hevtools::durable_operation_manager* manager) override;

protected:
    bool svc() override;
    void on_thread_start() override;

private:
    // The steps and how they ended; a failure has been reported on its step.
    outcome run(hevtools::durable_operation_manager& manager);

    ftp_broadcast_services services_;
    const form_preparation* preparation_;
    broadcast_ref job_;
    std::string user_;
    std::string password_;
    std::uint16_t port_ = 0;
    std::unique_ptr<hevtools::durable_operation_manager> observer_;
    std::shared_ptr<quorbis_ftp_broadcaster> self_;
};

}
