#include "platform/text/code_points.h"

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

bool valid_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto sequence = code_point_at(text, i);
        if (!sequence.whole || (sequence.length == 2 && static_cast<unsigned char>(text[i]) < 0xC2))
            return false;
        i += sequence.length;
    }
    return true;
}

}
