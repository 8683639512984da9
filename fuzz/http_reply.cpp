// The gateway's reply reader on any bytes: it stays in bounds, reads the same twice, takes
// its texts only from what follows an HTTP_REPLY tag, is not moved by plain text in front of
// the reply, and gives as a job number only digits that stand alone between two tags (a
// closed element), never anything else.
#include "broadcast/http/http_reply.h"
#include "core/markup/ascii.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::size_t first_reply_tag(std::string_view text)
{
    for (std::size_t at = 0; at + 11 <= text.size(); ++at)
        if (core::equal_ignoring_case(text.substr(at, 11), "<HTTP_REPLY"))
            return at;
    return std::string_view::npos;
}

bool same(const broadcast::http_reply& a, const broadcast::http_reply& b)
{
    return a.recognised == b.recognised && a.status == b.status && a.job_number == b.job_number
        && a.job_unreadable == b.job_unreadable && a.description == b.description;
}

// White space as the reader trims it around a number.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The digits stand somewhere after `start` with only blanks between them and a ">" before
// and a "<" after.
bool stands_between_tags(std::string_view text, std::size_t start, const std::string& digits)
{
    for (auto at = text.find(digits, start); at != std::string_view::npos; at = text.find(digits, at + 1)) {
        std::size_t before = at;
        while (before > 0 && blank(text[before - 1]))
            --before;
        std::size_t after = at + digits.size();
        while (after < text.size() && blank(text[after]))
            ++after;
        if (before > 0 && text[before - 1] == '>' && after < text.size() && text[after] == '<')
            return true;
    }
    return false;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto reply = broadcast::parse_http_reply(text);
    if (!same(reply, broadcast::parse_http_reply(text)))
        std::abort();
    if (!reply.recognised
        && (reply.status != 0 || !reply.job_number.empty() || reply.job_unreadable || !reply.description.empty()))
        std::abort();
    const std::size_t start = first_reply_tag(text);
    if (!reply.job_number.empty()) {
        if (reply.job_unreadable || reply.job_number.find_first_not_of("0123456789") != std::string::npos)
            std::abort();
        if (start == std::string_view::npos || !stands_between_tags(text, start, reply.job_number))
            std::abort();
    }
    if (!reply.description.empty() && (start == std::string_view::npos || text.find(reply.description, start) == std::string_view::npos))
        std::abort();
    if (!same(reply, broadcast::parse_http_reply("gateway says: " + std::string(text))))
        std::abort();
    return 0;
}
