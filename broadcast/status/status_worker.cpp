/*
 * Base for the workers that run under a status dialog, holding the job, the shared status and
 * where outcomes are reported. A derived worker calls job_stopped before starting, calls stopped
 * between steps, and ends through finish. finish claims the outcome before showing and reporting
 * it, so a broadcast that Cancel has already logged as interrupted is not reported again.
 * quit_trace is the trace text written when the worker quits for a cancel.
 */
#include "broadcast/status/status_worker.h"

#include "core/files/file_text.h"
#include "core/log/trace_log.h"
#include "core/util/strings.h"

namespace broadcast {

status_worker::status_worker(broadcast_ref job, std::shared_ptr<broadcast_status> status, std::string transport_word,
    outcome_destination destination, const char* quit_trace)
    : job_(std::move(job)), status_(std::move(status)), transport_word_(std::move(transport_word)),
      destination_(std::move(destination)), quit_trace_(quit_trace)
{
}

bool status_worker::stopped() const
{
    // Only the stop flag is read, and each call that finds it set writes the trace again.
    if (!status_->stop_requested())
        return false;
    TRACE_LOG("%s", quit_trace_);
    return true;
}

void status_worker::finish(const outcome& result)
{
    // A Cancel that came first has told the broadcast as interrupted.
    if (!status_->claim_outcome()) {
        TRACE_LOG("%s", quit_trace_);
        return;
    }
    // The outcome goes to the status first so the dialog can show it, then to the log and board.
    status_->set_outcome(result);
    report_outcome(destination_, transport_word_, job_->name, result, outcome_layout::status_dialog);
}

bool status_worker::job_stopped()
{
    if (!job_->stop_immediately_)
        return false;
    // When the user has also cancelled, stopped returns true and the worker ends without a second
    // report; otherwise the job's stopped_summary becomes a failed outcome.
    if (!stopped())
        finish({outcome_kind::failed, {}, job_->stopped_summary(), {}});
    return true;
}

void status_worker::show_file_size(const std::string& path)
{
    // Picks a unit with comma digit grouping, then formats the size into string resource 3099 for
    // the dialog's second line.
    const std::string size = core::format_file_size(path, "%s Mb", "%s Kb", "%s b", core::grouped_number_format(","));
    status_->set_file_size_text(core::format_resource_cstring(3099, size.c_str()));
}

}
