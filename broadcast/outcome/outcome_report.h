#pragma once

#include "broadcast/outcome/broadcast_outcome.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class clock;
}

namespace broadcast {

// The log's line for a transport's outcome: "<word> broadcast. Job name: <name>. <text>\r\n".
std::string broadcast_outcome_line(const std::string& transport_word, const std::string& job_name,
    const std::string& text);

// The outcomes of the run's broadcasts as they end, for the program: the last one decides the
// exit status of a run without a screen, and each is announced (such a run prints it).
class outcome_board {
public:
    // `announce` gets each outcome as one line ("<word> broadcast. Job name: <name>. ...");
    // it is called on the transport's thread.
    explicit outcome_board(std::function<void(const std::string& line)> announce = {}) : announce_(std::move(announce)) { }

    void post(const std::string& transport_word, const std::string& job_name, const outcome& result);
    // A broadcast that failed before any transport started (its save failed, its job could not
    // be made): nothing was sent, and the user was told why where it happened.
    void post_failed_before_sending();
    // Announces that a broadcast's entry could not be written to the log, naming it and the cause.
    void tell_entry_lost(const std::string& log_path, const std::string& cause);
    std::optional<outcome_kind> last() const;

private:
    std::function<void(const std::string&)> announce_;
    mutable std::mutex mutex_;
    std::optional<outcome_kind> last_;
};

// Where a transport's outcome goes: the broadcast log, and the program's board when it has one.
struct outcome_destination {
    const platform::clock& clock; // dates of the log's entries
    std::string log_path;         // "Broadcast.log"
    outcome_board* board = nullptr;
};

// Appends the outcome's entry, its status text laid out as given, to the broadcast log and
// posts it to the board, which also hears of an entry the log could not take.
void report_outcome(const outcome_destination& where, const std::string& transport_word, const std::string& job_name,
    const outcome& result, outcome_layout layout);

}
