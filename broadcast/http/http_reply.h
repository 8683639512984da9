#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace broadcast {

// The gateway's XML reply to a posted job.
struct http_reply {
    // False when the text is no reply of the gateway: no HTTP_REPLY element, a
    // STATUS_NUMBER without digits, or an HTTP_REPLY with neither a STATUS_NUMBER nor a
    // JOB_NUMBER with content (a proxy's or portal's page answering in the gateway's place,
    // or a reply cut before its elements).
    bool recognised = false;
    int status = 0;
    // The JOB_NUMBER element's digits (blanks around them aside); empty when there is none.
    std::string job_number;
    // A JOB_NUMBER element that was not closed, holds other elements or holds more than
    // digits: whatever it holds is no job number.
    bool job_unreadable = false;
    // The STATUS_DESCRIPTION text.
    std::string description;
};

// Replies longer than this are not the gateway's.
inline constexpr std::size_t http_reply_limit = 1024 * 1024;

// One pass over the reply: the elements JOB_NUMBER, STATUS_NUMBER and STATUS_DESCRIPTION
// (names in any case) count only inside HTTP_REPLY; the last text piece of each wins, as
// written, without entity decoding. A job number is only the digits of a closed element.
http_reply parse_http_reply(std::string_view reply);

}
