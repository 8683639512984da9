// Server lines through the FTP reply collector, then the last reply through the job-number
// reader and the upload's outcome: the reply kept stays within its bounds and begins with its
// code, a job number is only the digits of a "JOB = N" line of the reply, and the outcome
// gives a job number only then.
#include "broadcast/ftp/job_number.h"
#include "broadcast/ftp/quorbis_ftp_broadcaster.h"
#include "platform/ftp/ftp_session.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using platform::ftp::ftp_reply_collector;

namespace {

// Some line of the reply holds "JOB", blanks, "=", blanks and then these digits.
bool on_a_job_line(const std::string& reply, const std::string& digits)
{
    for (auto at = reply.find("JOB"); at != std::string::npos; at = reply.find("JOB", at + 1)) {
        std::size_t i = at + 3;
        const std::size_t blanks_before = i;
        while (i < reply.size() && reply[i] == ' ')
            ++i;
        if (i == blanks_before || i >= reply.size() || reply[i] != '=')
            continue;
        const std::size_t blanks_after = ++i;
        while (i < reply.size() && reply[i] == ' ')
            ++i;
        if (i > blanks_after && reply.compare(i, digits.size(), digits) == 0
            && (i + digits.size() == reply.size() || reply[i + digits.size()] < '0' || reply[i + digits.size()] > '9'))
            return true;
    }
    return false;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ftp_reply_collector collector;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        collector.add_line(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    const std::string& reply = collector.last_reply();
    if (reply.size() > (ftp_reply_collector::max_lines + 1) * (ftp_reply_collector::max_line + 2))
        std::abort();
    const int code = collector.last_code();
    if (reply.empty() != (code == 0))
        std::abort();
    if (code != 0 && (code < 100 || code > 599 || reply.compare(0, 3, std::to_string(code)) != 0))
        std::abort();

    const std::string number = broadcast::job_number_from_reply(reply);
    if (!number.empty()
        && (number.find_first_not_of("0123456789") != std::string::npos || !on_a_job_line(reply, number)))
        std::abort();

    platform::ftp::ftp_result result;
    result.reply_code = code;
    result.reply = reply;
    result.size = result.sent = size;
    const broadcast::outcome ended = broadcast::upload_outcome(result);
    if ((ended.kind == broadcast::outcome_kind::sent) != (!number.empty() && code >= 200 && code <= 299))
        std::abort();
    if (ended.kind == broadcast::outcome_kind::sent && ended.job_number != number)
        std::abort();
    return 0;
}
