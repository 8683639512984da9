/*
 * Runs the HTTP transport of one broadcast job. sendHTTPbroadcast builds an http_worker over
 * status_worker and runs it at once on the caller's thread. run goes through four steps in order:
 * it builds the package archive, wraps the compressed file in a request file, shows that file's
 * size, and posts it, setting the status state to 1, 2, 3 and 4 on the way. Before each step a
 * stop makes it return with no outcome. Failures while building or wrapping end in a failed
 * outcome through finish, and the post's result is passed on unless it was cancelled.
 */
#include "broadcast/http/http_broadcast.h"

#include "broadcast/log/broadcast_log.h"
#include "broadcast/mime/mime_msg.h"
#include "broadcast/package/package_error.h"
#include "broadcast/package/quorbis_zip.h"
#include "broadcast/status/broadcast_dlg.h"
#include "broadcast/status/status_worker.h"
#include "core/files/file_text.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"

#include <optional>

namespace broadcast {

namespace {

// Prefixes each trace line with a fixed method name; __VA_OPT__ drops the comma when only a format
// is given.
#define WORKER_TRACE(format, ...) \
    TRACE_LOG("CHTTPBroadcastDlg::sendHTTPbroadcast() - " format __VA_OPT__(, ) __VA_ARGS__)

constexpr const char* transport_word = "HTTP";

// Keeps references to the settings and services, not copies, so both must outlive run;
// sendHTTPbroadcast's caller holds them for the whole call.
class http_worker : public status_worker {
public:
    http_worker(broadcast_ref job, std::shared_ptr<broadcast_status> status, const http_broadcast_settings& settings,
        const http_broadcast_services& services)
        : status_worker(std::move(job), std::move(status), transport_word,
              {services.clock, services.log_path, services.board},
              "CHTTPBroadcastDlg::sendHTTPbroadcast() - quit message arrived\n"),
          settings_(settings), services_(services)
    {
    }

    void run();

private:
    const http_broadcast_settings& settings_;
    const http_broadcast_services& services_;
};

void http_worker::run()
{
    WORKER_TRACE("CHTTPBroadcastDlg: = %p, broadcast: = %p\n", static_cast<void*>(status_.get()),
        static_cast<void*>(job_.get()));
    // A job that is already marked stopped leaves before any state is set, so nothing is reported
    // for it.
    if (job_stopped()) {
        WORKER_TRACE("stop_immediately_, return\n");
        return;
    }

    WORKER_TRACE("step 1: build the broadcast's arcive\n");
    if (stopped())
        return;
    status_->set_state(1);
    // Optional so that the package can be made inside the try and still be used after it; it is
    // emplaced only once the form folders were adopted.
    std::optional<quorbis_zip> package;
    try {
        job_->adopt_form_folders(settings_.greetings_file);
        package.emplace(true, true);
        package->write_command_file(job_, settings_.command_inputs, services_.zone);
        package->build_archive(status_->stop_token());
    } catch (const std::exception& error) {
        WORKER_TRACE("failed to build the package: %s\n", error.what());
        // When a stop arrived during the build, the error is not reported and the worker ends
        // silently.
        if (stopped())
            return;
        finish({outcome_kind::failed, {}, core::format_resource_cstring(3149, error.what()), {}});
        return;
    }

    WORKER_TRACE("step 2: building the message\n");
    if (stopped())
        return;
    status_->set_state(2);
    CMIMEMsg message(services_.utc, services_.temporary_folder);
    // package holds a value here, because the try above either completed or returned.
    message.AddFile(package->compressed_file());
    if (!message.CreateHTTPRequestFile(settings_.account)) {
        WORKER_TRACE("failed to create HTTP request file\n");
        finish({outcome_kind::failed, {}, core::format_resource_cstring(3149, message.last_error().c_str()), {}});
        return;
    }

    WORKER_TRACE("step 3: set message size\n");
    show_file_size(message.GetTmpMessageFile());
    if (stopped())
        return;

    WORKER_TRACE("step 4: sending the message\n");
    if (stopped())
        return;
    status_->set_state(3);
    http_request_settings request;
    request.url = settings_.url;
    request.secure = settings_.secure;
    request.agent = settings_.agent;
    request.access_type = settings_.access_type;
    request.stop = status_->stop_token();
    // Captures this, so upload progress is written straight to the status while the request runs.
    request.upload_progress = [this](std::uint64_t sent, std::uint64_t total) { status_->set_sent(sent, total); };
    const http_request_result result = processHTTPRequest(services_.layer, message.GetTmpMessageFile(), request);
    // Only a cancelled post ends without state 4 and without an outcome; every other result,
    // failures included, goes to finish.
    if (result.result.kind == outcome_kind::cancelled) {
        WORKER_TRACE("quit message arrived\n");
        return;
    }
    status_->set_state(4);
    WORKER_TRACE("finish, code %d\n", result.code);
    finish(result.result);
    WORKER_TRACE("return\n");
}

}

void sendHTTPbroadcast(broadcast_ref job, std::shared_ptr<broadcast_status> status,
    const http_broadcast_settings& settings, const http_broadcast_services& services)
{
    http_worker(std::move(job), std::move(status), settings, services).run();
}

}
