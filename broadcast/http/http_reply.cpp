/*
 * Reads the gateway's XML reply in one forward pass, alternating between tags and the text pieces
 * between them, and tracks which of HTTP_REPLY, STATUS_NUMBER, STATUS_DESCRIPTION and JOB_NUMBER
 * is open. Text counts only while HTTP_REPLY is open, and a later piece overwrites an earlier one.
 * After the pass, the flags it gathered decide whether the text is recognised at all and whether
 * the job number can be used. status_value turns the status text into an int.
 */
#include "broadcast/http/http_reply.h"

#include "broadcast/outcome/broadcast_outcome.h"
#include "core/markup/ascii.h"
#include "core/markup/html_tag.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace broadcast {

namespace {

// Leading blanks, an optional sign, decimal digits; nothing when there are no digits. A
// value past the int range saturates: still a non-zero status.
std::optional<int> status_value(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        digits = true;
        // Capping at INT_MAX + 1 keeps a long run of digits from overflowing and still lets
        // "-2147483648" reach INT_MIN exactly; "99999999999" stops at 2147483648 and then clamps
        // to INT_MAX.
        value = std::min<long long>(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    if (!digits)
        return std::nullopt;
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The JOB_NUMBER element as the pass meets it: its content, whether it is still open, and
// whether anything but one text piece stood in it.
struct job_element {
    // A JOB_NUMBER opening tag was met inside HTTP_REPLY.
    bool seen = false;
    // No closing JOB_NUMBER tag has come since that opening one.
    bool open = false;
    // Another tag, or a second text piece, came while the element was open.
    bool foreign = false;
    std::string text;
};

}

http_reply parse_http_reply(std::string_view reply)
{
    bool in_reply = false;
    bool in_status = false;
    bool in_description = false;
    bool reply_seen = false;
    bool status_seen = false;
    std::optional<int> status;
    job_element job;
    std::string description;

    for (std::size_t at = 0; at < reply.size();) {
        if (reply[at] == '<') {
            core::CHTMLTag tag;
            const std::size_t next = tag.Parse(reply, at);
            // When a parse does not advance, the loop still moves one character, so a stray '<'
            // cannot stall it.
            at = next > at ? next : at + 1;
            const std::string& name = tag.GetName();
            const bool closing = !name.empty() && name[0] == '/';
            const std::string_view bare = closing ? std::string_view(name).substr(1) : std::string_view(name);
            const bool job_tag = core::equal_ignoring_case(bare, "JOB_NUMBER");
            // Only the job number's own end tag may follow its text.
            const bool foreign = job.open && !(job_tag && closing);
            if (core::equal_ignoring_case(bare, "HTTP_REPLY")) {
                // reply_seen stays true after HTTP_REPLY closes, and in_reply stays true if it
                // never closes.
                in_reply = !closing;
                reply_seen = reply_seen || in_reply;
            } else if (job_tag) {
                // An opening JOB_NUMBER outside HTTP_REPLY is ignored; inside, it restarts the
                // element but keeps foreign when another was still open.
                if (in_reply && !closing)
                    job = job_element {true, true, foreign, {}};
                else if (closing)
                    job.open = false;
            } else if (core::equal_ignoring_case(bare, "STATUS_NUMBER")) {
                in_status = !closing;
                // A STATUS_NUMBER counts as seen only inside HTTP_REPLY.
                status_seen = status_seen || (in_status && in_reply);
            } else if (core::equal_ignoring_case(bare, "STATUS_DESCRIPTION")) {
                in_description = !closing;
            }
            job.foreign = job.foreign || foreign;
            continue;
        }
        // A piece runs to the next '<', or to the end when find returns npos.
        const std::size_t end = std::min(reply.find('<', at), reply.size());
        const std::string_view piece = reply.substr(at, end - at);
        at = end;
        if (!in_reply)
            continue;
        // An open job element takes the text before any status or description that is also open.
        if (job.open) {
            job.foreign = job.foreign || !job.text.empty();
            job.text = piece;
        } else if (in_status)
            status = status_value(piece);
        else if (in_description)
            description = piece;
    }

    http_reply result;
    const std::string_view number = core::trim_view(job.text);
    const bool job_given = job.seen && (job.open || !number.empty());
    // A STATUS_NUMBER that was seen must parse; with none, a given job number is enough. For
    // example, "<HTTP_REPLY><JOB_NUMBER>123</JOB_NUMBER>" is recognised with status 0.
    result.recognised = reply_seen && (status_seen ? status.has_value() : job_given);
    if (!result.recognised)
        return result;
    result.status = status.value_or(0);
    result.description = description;
    // A reply cut off before it ends may have lost its job number on the way.
    const bool cut_before_job = in_reply && !job.seen;
    // An empty, closed JOB_NUMBER leaves job_number empty without marking it unreadable;
    // is_job_number judges only the trimmed content.
    if (cut_before_job || (job.seen && (job.open || job.foreign || (!number.empty() && !is_job_number(number)))))
        result.job_unreadable = true;
    else
        result.job_number = number;
    return result;
}

}
