#pragma once

#include <string>
#include <string_view>

namespace broadcast {

// How a broadcast ended, as its user must know it: one of these, made once per broadcast by
// its transport from what it saw, and never guessed towards success.
enum class outcome_kind {
    sent,             // the service took the job and gave its number
    sent_no_number,   // the service or the mail server took the job without giving a number
    may_have_arrived, // all of the job went out but no readable answer came back: its fate is unknown
    refused,          // the service or a server answered no, giving its reason
    failed,           // the job did not go out (wholly): a network or local cause
    cancelled,        // the user stopped it before the end
};

struct outcome {
    outcome_kind kind = outcome_kind::failed;
    std::string job_number; // sent: digits only
    std::string summary;    // one sentence in the user's terms; may be empty for sent and cancelled
    std::string reply;      // what the server said, quoted (quote_server_text); shown on a line of its own
};

// The most characters of a server's words that are shown and logged.
inline constexpr std::size_t quoted_reply_limit = 500;

// The text with each control byte (line breaks too) as a blank.
std::string blank_controls(std::string text);

// A server's words fit for a status line and the log: bytes that are no UTF-8 replaced,
// control bytes (line breaks too) blanked, blanks around removed, cut at 500 characters.
std::string quote_server_text(std::string_view text);

// Only digits, at least one: nothing else is a job number.
bool is_job_number(std::string_view text);

// The service took the job: the dialog shows success (state 5).
bool outcome_succeeded(outcome_kind kind);

// Where the head ends: the HTTP(S) and SMTP status dialogs put the rest on the next line,
// the FTP dialog after a comma and a line break.
enum class outcome_layout { status_dialog, ftp_dialog };

// The status text of an outcome, which is also the text of its Broadcast.log entry: the
// head ("Broadcasting completed successfully", "Broadcasting failed or interrupted by user",
// the unknown outcome's head or "Broadcasting interrupted"), then each on a line of its own
// the job number to note or the summary, the server's words and, when the job may have
// arrived, the advice to check with the service before sending it again.
std::string outcome_text(const outcome& result, outcome_layout layout);

// The same on one line, as a run without a screen prints it.
std::string outcome_line(const outcome& result);

// The exit status of a run without a screen whose last broadcast ended so: 0 when the job was
// taken, 3 when it failed, was refused or its fate is unknown, 4 when it was cancelled.
int headless_exit_status(outcome_kind kind);

}
