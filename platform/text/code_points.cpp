/*
 * Splits UTF-8 text into code points by taking each sequence's length from its lead byte and
 * folding in six bits from each continuation byte.
 */
#include "platform/text/code_points.h"

namespace platform::text {

std::vector<char32_t> code_points(std::string_view text)
{
    std::vector<char32_t> points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a continuation byte or any
        // other byte gives 0.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; whole && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // A cut or broken sequence yields only its lead byte and advances one byte, so the next
        // byte is tried as a lead. For example, C3 then 41 gives C3 and then 41.
        points.push_back(whole ? code : lead);
        i += whole ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

}
