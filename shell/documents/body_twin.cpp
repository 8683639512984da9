/*
 * Marks a saved page with the hex SHA-256 digest of the body it was saved beside, written as an
 * HTML comment at the page's very start, and checks pages against that mark. mark_twin strips any
 * leading marks and the line ends after them, then puts the current body's mark and a CRLF in
 * front. is_twin_of recomputes the body's mark and compares it with the page's start.
 * twin_file_is_stale reads both files whole and reports a stale twin only when both reads succeed
 * and the page is marked for some other body.
 */
#include "shell/documents/body_twin.h"

#include "core/util/sha256.h"
#include "platform/files/regular_file.h"

#include <limits>

namespace shell {

namespace {

constexpr std::string_view mark_open = "<!--body sha256=";
constexpr std::string_view mark_close = "-->";

std::string mark_of(std::string_view body)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string mark(mark_open);
    for (const auto byte : core::sha256_of(body)) {
        mark += digits[byte >> 4];
        mark += digits[byte & 0x0F];
    }
    mark += mark_close;
    return mark;
}

// The page after its marks and the line ends that follow them.
std::string_view unmarked(std::string_view page)
{
    // Several marks in a row are all stripped. A mark with no "-->" ends the loop, so the page is
    // kept from that mark on.
    while (page.starts_with(mark_open)) {
        const auto end = page.find(mark_close);
        if (end == std::string_view::npos)
            break;
        page.remove_prefix(end + mark_close.size());
        while (page.starts_with('\r') || page.starts_with('\n'))
            page.remove_prefix(1);
    }
    return page;
}

}

std::string mark_twin(std::string_view page, std::string_view body)
{
    return mark_of(body) + "\r\n" + std::string(unmarked(page));
}

// The whole body is hashed again on every call.
bool is_twin_of(std::string_view page, std::string_view body) { return page.starts_with(mark_of(body)); }

bool is_marked_twin(std::string_view page) { return page.starts_with(mark_open); }

bool twin_file_is_stale(const std::string& page_path, const std::string& body_path)
{
    // The reads have no size cap, so each file is read in full.
    constexpr auto any_size = std::numeric_limits<std::size_t>::max();
    const auto page = platform::files::read_regular_file(page_path, any_size);
    // An unreadable or unmarked page answers false before the body is read at all.
    if (page.result != platform::files::regular_file::outcome::read || !is_marked_twin(page.bytes))
        return false;
    const auto body = platform::files::read_regular_file(body_path, any_size);
    return body.result == platform::files::regular_file::outcome::read && !is_twin_of(page.bytes, body.bytes);
}

}
