#pragma once

#include "broadcast/job/broadcast_ref.h"
#include "broadcast/outcome/outcome_report.h"
#include "broadcast/status/broadcast_status.h"

#include <memory>
#include <string>

namespace broadcast {

// What the workers under a status dialog share: the job, the status they report to and
// the report of their outcome.
class status_worker {
public:
    status_worker(broadcast_ref job, std::shared_ptr<broadcast_status> status, std::string transport_word,
        outcome_destination destination, const char* quit_trace);

protected:
    // The user's Cancel, seen between steps: the worker ends without a final state.
    bool stopped() const;
    // Shows the outcome and reports it (the log's entry, the program's board).
    void finish(const outcome& result);
    // A job stopped before the worker began (no bodies, a cancelled form) ends failed, or
    // silently when the user has cancelled too; true when the worker must end.
    bool job_stopped();
    // "File size: ..." of the file the worker sends, on the dialog's second line.
    void show_file_size(const std::string& path);

    broadcast_ref job_;
    std::shared_ptr<broadcast_status> status_;

private:
    std::string transport_word_;
    outcome_destination destination_;
    const char* quit_trace_;
};

}
