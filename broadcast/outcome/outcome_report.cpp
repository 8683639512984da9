/*
 * Records how each broadcast ended. report_outcome writes the outcome's entry to the broadcast
 * log, then posts it to an optional outcome_board. The board keeps the last kind under a mutex for
 * the exit status and passes a one-line form to its announce callback. An entry the log could not
 * take is announced after the outcome itself.
 */
#include "broadcast/outcome/outcome_report.h"

#include "broadcast/log/broadcast_log.h"
#include "core/util/strings.h"

namespace broadcast {

std::string broadcast_outcome_line(const std::string& transport_word, const std::string& job_name,
    const std::string& text)
{
    return core::format_resource_cstring(3096, transport_word.c_str(), job_name.c_str(), text.c_str());
}

void outcome_board::post(const std::string& transport_word, const std::string& job_name, const outcome& result)
{
    {
        // The lock covers only last_, so a slow announce callback never blocks a caller of last().
        std::lock_guard guard(mutex_);
        last_ = result.kind;
    }
    if (!announce_)
        return;
    std::string line = broadcast_outcome_line(transport_word, job_name, outcome_line(result));
    // The formatted line may end in a line break, which a one-line announcement drops.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    announce_(line);
}

void outcome_board::post_failed_before_sending()
{
    std::lock_guard guard(mutex_);
    last_ = outcome_kind::failed;
}

void outcome_board::tell_entry_lost(const std::string& log_path, const std::string& cause)
{
    if (announce_)
        announce_(core::format_resource_cstring(3174, log_path.c_str(), cause.c_str()));
}

std::optional<outcome_kind> outcome_board::last() const
{
    std::lock_guard guard(mutex_);
    return last_;
}

void report_outcome(const outcome_destination& where, const std::string& transport_word, const std::string& job_name,
    const outcome& result, outcome_layout layout)
{
    // A name from a file may hold line breaks: the entry's head stays one line.
    const std::string name = blank_controls(job_name);
    // The log is written before the board hears of the outcome, and a non-empty return names the
    // cause of a lost entry.
    const std::string lost = broadcast_log(broadcast_outcome_line(transport_word, name, outcome_text(result, layout)),
        where.clock, where.log_path);
    // Without a board, a lost entry is only traced by broadcast_log.
    if (!where.board)
        return;
    where.board->post(transport_word, name, result);
    if (!lost.empty())
        where.board->tell_entry_lost(where.log_path, lost);
}

}
