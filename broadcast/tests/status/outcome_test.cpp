/*
 * Checks the outcome helpers and the report that logs and announces an outcome. The tests cover
 * how each outcome kind is rendered for the dialogs and for a run without a screen, and which exit
 * status each kind gives. They also cover how a server's words are cleaned and cut, and which
 * strings count as job numbers. The last two tests check what report_outcome appends to the log
 * and posts to an outcome_board. Those report tests use a fixed clock and a log under the root
 * that BroadcastFolders provides, so whole log lines can be compared exactly.
 */
#include "../program_folders.h"
#include "broadcast/outcome/broadcast_outcome.h"
#include "broadcast/outcome/outcome_report.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/fixed_clock.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace broadcast;

namespace {

// Adds nothing to BroadcastFolders; it is used only for the root folder.
class Outcome : public BroadcastFolders { };

}

// Every kind renders to the Part's heads, a job number only when there is one, and the cause,
// the server's words and (for an unknown fate) the advice each on a line of its own.
TEST_F(Outcome, EachKindIsToldWithItsHeadAndLines)
{
    struct row {
        outcome result;
        const char* status_text; // the HTTP(S) and SMTP dialogs' layout
        const char* line;        // the one line a run without a screen prints
        int exit_status;
    };
    // In the status-dialog layout the head and each further part sit on their own lines, joined by
    // CRLF. The one-line form puts a colon after the head and spaces between the later parts. An
    // outcome holding only its kind renders as the head alone. The sent kinds exit with 0,
    // refused, failed and unknown fates exit with 3, and a cancel exits with 4.
    const row rows[] = {
        {{outcome_kind::sent, "4711", {}, {}},
            "Broadcasting completed successfully\r\nJob Number 4711 (Please make a note of it)",
            "Broadcasting completed successfully: Job Number 4711 (Please make a note of it)", 0},
        {{outcome_kind::sent_no_number, {}, "The service accepted the job but gave no job number.", "<HTTP_REPLY>"},
            "Broadcasting completed successfully\r\nThe service accepted the job but gave no job number.\r\n<HTTP_REPLY>",
            "Broadcasting completed successfully: The service accepted the job but gave no job number. <HTTP_REPLY>", 0},
        {{outcome_kind::sent_no_number, {}, {}, {}}, "Broadcasting completed successfully",
            "Broadcasting completed successfully", 0},
        {{outcome_kind::may_have_arrived, {}, "The reply was cut.", "<JOB_NUMBER>10"},
            "The outcome of the broadcast is not known\r\nThe reply was cut.\r\n<JOB_NUMBER>10\r\n"
            "Check with the Quorbis service (its website) before sending this job again.",
            "The outcome of the broadcast is not known: The reply was cut. <JOB_NUMBER>10 Check with the Quorbis "
            "service (its website) before sending this job again.",
            3},
        {{outcome_kind::refused, {}, "The mail server refused the recipient.", "550 No such user"},
            "Broadcasting failed or interrupted by user\r\nThe mail server refused the recipient.\r\n550 No such user",
            "Broadcasting failed or interrupted by user: The mail server refused the recipient. 550 No such user", 3},
        {{outcome_kind::failed, {}, "No connection (the connection was refused).", {}},
            "Broadcasting failed or interrupted by user\r\nNo connection (the connection was refused).",
            "Broadcasting failed or interrupted by user: No connection (the connection was refused).", 3},
        {{outcome_kind::cancelled, {}, {}, {}}, "Broadcasting interrupted", "Broadcasting interrupted", 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status_text);
        EXPECT_EQ(outcome_text(r.result, outcome_layout::status_dialog), r.status_text);
        EXPECT_EQ(outcome_line(r.result), r.line);
        EXPECT_EQ(headless_exit_status(r.result.kind), r.exit_status);
        // outcome_succeeded must agree with the exit status, so it is true exactly for the rows
        // that exit with 0, which are the two sent kinds.
        EXPECT_EQ(outcome_succeeded(r.result.kind), r.exit_status == 0);
    }
    // The FTP dialog layout differs only by a comma and a space after the head, before the CRLF.
    EXPECT_EQ(outcome_text({outcome_kind::sent, "4711", {}, {}}, outcome_layout::ftp_dialog),
        "Broadcasting completed successfully, \r\nJob Number 4711 (Please make a note of it)");
    EXPECT_EQ(outcome_text({outcome_kind::refused, {}, "The FTP server did not take the job.", "452 Disk full"},
                  outcome_layout::ftp_dialog),
        "Broadcasting failed or interrupted by user, \r\nThe FTP server did not take the job.\r\n452 Disk full");
}

TEST_F(Outcome, AServersWordsAreQuotedWithoutControlBytesAndCut)
{
    struct row {
        std::string text;
        std::string quoted;
    };
    // Leading and trailing whitespace goes. Each control byte inside, CR and LF included, becomes
    // one space, so a CRLF between two reply lines leaves two spaces. Each invalid byte becomes a
    // three-byte sequence, whitespace alone leaves an empty string, and longer text is cut to 500.
    const row rows[] = {
        {"  550 No such user\r\n", "550 No such user"},
        {"552-Problems:\r\n552 end", "552-Problems:  552 end"},
        {"bell\a and escape\x1b[0m", "bell  and escape [0m"},
        {std::string("nul\0byte", 8), "nul byte"},
        {"bad \xff\xfe bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
        {"\r\n\t ", ""},
        {std::string(600, 'x'), std::string(500, 'x')},
        // 500 characters, not bytes: a two-byte letter is never split.
        {std::string(499, 'x') + "\xC3\xA9\xC3\xA9", std::string(499, 'x') + "\xC3\xA9"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(quote_server_text(r.text), r.quoted) << r.text;
}

TEST_F(Outcome, OnlyDigitsAreAJobNumber)
{
    // Leading zeros are allowed; the empty string, spaces, signs, letters and separators are not.
    for (const char* text : {"0", "4711", "00012"})
        EXPECT_TRUE(is_job_number(text)) << text;
    for (const char* text : {"", " 1", "1 ", "-1", "12a", "Queued", "1,000"})
        EXPECT_FALSE(is_job_number(text)) << text;
}

// The report appends the entry in the status dialog's layout and tells the board, whose last
// outcome decides the exit status and whose announcement is one line.
TEST_F(Outcome, AReportLogsTheEntryAndPostsTheOneLineToTheBoard)
{
    platform::testing::fixed_clock clock;
    const std::string log_path = root.file("data/Broadcast.log");
    std::vector<std::string> announced;
    // The board hands each announced line to this callback and remembers the kind of the last
    // outcome; before any report, last() is empty.
    outcome_board board([&](const std::string& line) { announced.push_back(line); });
    EXPECT_FALSE(board.last());
    // The layout argument shapes only the log entry, as the FTP entry's comma shows; the board
    // always gets the one-line form.
    report_outcome({clock, log_path, &board}, "HTTP", "June news",
        {outcome_kind::refused, {}, "The service refused the job (status 3).", "Your account is suspended"},
        outcome_layout::status_dialog);
    report_outcome({clock, log_path, &board}, "FTP", "June news", {outcome_kind::sent, "1001", {}, {}},
        outcome_layout::ftp_dialog);
    // Each log entry is the clock's time, the protocol, the job name and the outcome text, ending
    // in CRLF, and entries are appended one after another.
    EXPECT_EQ(platform::testing::read_file(log_path),
        "12/10/26 14:03:05 HTTP broadcast. Job name: June news. Broadcasting failed or interrupted by user\r\n"
        "The service refused the job (status 3).\r\nYour account is suspended\r\n"
        "12/10/26 14:03:05 FTP broadcast. Job name: June news. Broadcasting completed successfully, \r\n"
        "Job Number 1001 (Please make a note of it)\r\n");
    EXPECT_EQ(announced, (std::vector<std::string> {
                             "HTTP broadcast. Job name: June news. Broadcasting failed or interrupted by user: The "
                             "service refused the job (status 3). Your account is suspended",
                             "FTP broadcast. Job name: June news. Broadcasting completed successfully: Job Number "
                             "1001 (Please make a note of it)"}));
    // board.last() follows the most recent report, not the worst one, so the earlier refusal no
    // longer counts.
    EXPECT_EQ(board.last(), outcome_kind::sent);

    // A job name holding line breaks keeps the entry's head on one line.
    const std::string before = platform::testing::read_file(log_path);
    // Each line break in the name becomes a space, so the trailing CR leaves a space before the
    // full stop.
    report_outcome({clock, log_path, &board}, "FTP", "line1\nline2\r", {outcome_kind::sent, "1002", {}, {}},
        outcome_layout::ftp_dialog);
    EXPECT_EQ(platform::testing::read_file(log_path).substr(before.size()),
        "12/10/26 14:03:05 FTP broadcast. Job name: line1 line2 . Broadcasting completed successfully, \r\n"
        "Job Number 1002 (Please make a note of it)\r\n");
    EXPECT_EQ(announced.back(), "FTP broadcast. Job name: line1 line2 . Broadcasting completed successfully: Job Number "
                                "1002 (Please make a note of it)");
}

// A log that cannot take the entry is told on the board, by its file and the cause, after the
// outcome itself.
TEST_F(Outcome, AnEntryTheLogCannotTakeIsToldWithTheFileAndTheCause)
{
    platform::testing::fixed_clock clock;
    const std::string log_path = root.file("data/Broadcast.log");
    // Making the log path a directory makes the append fail.
    std::filesystem::create_directories(log_path);
    std::vector<std::string> announced;
    outcome_board board([&](const std::string& line) { announced.push_back(line); });
    report_outcome({clock, log_path, &board}, "HTTP", "June news", {outcome_kind::sent, "1001", {}, {}},
        outcome_layout::status_dialog);
    // The outcome is still announced first and still counts as the last outcome; the failed write
    // adds a second line naming the path and the system's cause.
    EXPECT_EQ(announced, (std::vector<std::string> {
                             "HTTP broadcast. Job name: June news. Broadcasting completed successfully: Job Number "
                             "1001 (Please make a note of it)",
                             "The broadcast's entry could not be written to the broadcast log " + log_path
                                 + " (Is a directory)."}));
    EXPECT_EQ(board.last(), outcome_kind::sent);
}
