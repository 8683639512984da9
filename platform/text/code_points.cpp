#include "platform/text/code_points.h"

#include <cstdint>
#include <cstring>

namespace platform::text {

utf8_sequence code_point_at(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool whole = length > 0 && length <= text.size() - at;
    for (std::size_t k = 1; whole && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        whole = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3F);
    }
    if (!whole)
        return {lead, 1, false};
    return {code, length, true};
}

std::vector<char32_t> code_points(std::string_view text)
{
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto sequence = code_point_at(text, i);
        points.push_back(sequence.code);
        i += sequence.length;
    }
    return points;
}

namespace {

// Where the run of ASCII bytes from `i` ends, eight bytes at a time.
std::size_t ascii_run_end(std::string_view s, std::size_t i)
{
    while (s.size() - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080u)
            break;
        i += 8;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

}

bool valid_utf8(std::string_view s)
{
    std::size_t i = 0;
    while ((i = ascii_run_end(s, i)) < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || s.size() - i < n || (n == 2 && c < 0xC2))
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

bool well_formed_utf8(std::string_view s)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    while ((i = ascii_run_end(s, i)) < s.size()) {
        const unsigned char c = bytes[i];
        const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || s.size() - i < n)
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        const unsigned char second = bytes[i + 1];
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
            || (c == 0xF4 && second > 0x8F))
            return false;
        i += n;
    }
    return true;
}

}
