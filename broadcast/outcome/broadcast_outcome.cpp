/*
 * Turns a broadcast's outcome into the words that are shown and logged for it. A head is chosen by
 * the outcome's kind, followed by lines for the job number, the summary, the server's reply and,
 * when the fate is unknown, advice to check before resending. outcome_text and outcome_line join
 * the same head and lines with different separators. quote_server_text prepares a server's words
 * before they become the reply, and headless_exit_status turns the kind into an exit code.
 */
#include "broadcast/outcome/broadcast_outcome.h"

#include "core/util/strings.h"
#include "core/util/utf8.h"

#include <vector>

namespace broadcast {

namespace {

constexpr unsigned IDS_JOB_NUMBER = 142;          // "Job Number"
constexpr unsigned IDS_NOTE_IT = 20052;           // "Please make a note of it"
constexpr unsigned IDS_SUCCEEDED = 20036;         // "Broadcasting completed successfully"
constexpr unsigned IDS_FAILED = 20037;            // "Broadcasting failed or interrupted by user"
constexpr unsigned IDS_INTERRUPTED = 3097;        // "Broadcasting interrupted"
constexpr unsigned IDS_OUTCOME_UNKNOWN = 3170;    // the head of an outcome that is not known
constexpr unsigned IDS_CHECK_BEFORE_RESENDING = 3171;

std::string head_of(outcome_kind kind)
{
    switch (kind) {
    case outcome_kind::sent:
    case outcome_kind::sent_no_number:
        return core::load_string_resource(IDS_SUCCEEDED);
    case outcome_kind::may_have_arrived:
        return core::load_string_resource(IDS_OUTCOME_UNKNOWN);
    case outcome_kind::cancelled:
        return core::load_string_resource(IDS_INTERRUPTED);
    case outcome_kind::refused:
    case outcome_kind::failed:
        // refused and failed fall out of the switch to share the failure head, and so does any
        // value not listed.
        break;
    }
    return core::load_string_resource(IDS_FAILED);
}

std::vector<std::string> lines_of(const outcome& result)
{
    std::vector<std::string> lines;
    // The job number line is added only for a sent outcome, and the advice line only when the job
    // may have arrived; the summary and the reply are added only when they are non-empty.
    if (result.kind == outcome_kind::sent)
        lines.push_back(core::format_string("%s %s (%s)", core::load_string_resource(IDS_JOB_NUMBER).c_str(),
            result.job_number.c_str(), core::load_string_resource(IDS_NOTE_IT).c_str()));
    if (!result.summary.empty())
        lines.push_back(result.summary);
    if (!result.reply.empty())
        lines.push_back(result.reply);
    if (result.kind == outcome_kind::may_have_arrived)
        lines.push_back(core::load_string_resource(IDS_CHECK_BEFORE_RESENDING));
    return lines;
}

// The first line follows after_head and each later one follows between, so with no lines the head
// stands alone: head "H", lines "a" and "b", ": " and " " give "H: a b".
std::string joined(const std::string& head, const std::vector<std::string>& lines, const char* after_head,
    const char* between)
{
    std::string text = head;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? after_head : between) + lines[i];
    return text;
}

}

std::string blank_controls(std::string text)
{
    // Line breaks and tabs become blanks too, while bytes from 0x80 up are untouched, so
    // multi-byte UTF-8 sequences survive.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

std::string quote_server_text(std::string_view text)
{
    std::string clean = blank_controls(core::sanitize_utf8(text));
    const auto first = clean.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    clean.erase(0, first);
    // After the leading blanks are erased a non-blank remains, so find_last_not_of cannot return
    // npos here.
    clean.erase(clean.find_last_not_of(' ') + 1);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < clean.size(); ++at) {
        // Characters are counted at lead bytes only (continuation bytes match 10xxxxxx), and the
        // text is cut at the lead byte of character 501, so no sequence is split.
        if ((static_cast<unsigned char>(clean[at]) & 0xC0) != 0x80 && ++characters > quoted_reply_limit) {
            clean.resize(at);
            break;
        }
    }
    return clean;
}

bool is_job_number(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool outcome_succeeded(outcome_kind kind)
{
    return kind == outcome_kind::sent || kind == outcome_kind::sent_no_number;
}

std::string outcome_text(const outcome& result, outcome_layout layout)
{
    return joined(head_of(result.kind), lines_of(result), layout == outcome_layout::ftp_dialog ? ", \r\n" : "\r\n",
        "\r\n");
}

std::string outcome_line(const outcome& result)
{
    return joined(head_of(result.kind), lines_of(result), ": ", " ");
}

int headless_exit_status(outcome_kind kind)
{
    if (outcome_succeeded(kind))
        return 0;
    // A cancelled job gives 4, and every other unsuccessful kind gives 3.
    return kind == outcome_kind::cancelled ? 4 : 3;
}

}
