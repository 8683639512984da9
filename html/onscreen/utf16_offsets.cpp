/*
 * Converts places in a text between UTF-8 byte offsets and UTF-16 unit counts by walking it one
 * sequence at a time, each sequence's length taken from its lead byte; a four-byte sequence counts
 * as two units, any other, stray bytes included, as one.
 */
#include "html/onscreen/utf16_offsets.h"

#include <algorithm>

namespace html::onscreen {

namespace {

// The length of the UTF-8 sequence a lead byte starts; 1 for a stray byte, which the page
// shows as one replacement character.
std::size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

}

std::size_t utf16_units_before(std::string_view utf8, std::size_t bytes)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size() && i < bytes;) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(utf8[i]));
        // A byte inside a sequence ends the count at that sequence's start: in "aé" byte 2 falls
        // inside "é", so the count is 1; a cut-off last sequence still counts once `bytes` reaches
        // the end.
        if (i + length > bytes && bytes < utf8.size())
            break;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

std::size_t utf8_bytes_before(std::string_view utf8, std::size_t units)
{
    std::size_t i = 0;
    std::size_t counted = 0;
    while (i < utf8.size()) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(utf8[i]));
        const std::size_t width = length == 4 ? 2 : 1;
        // For "a😀" and units 2: "a" makes 1, the emoji would make 3, so the walk stops at byte 1,
        // the emoji's start.
        if (counted + width > units)
            break;
        counted += width;
        // A cut-off last sequence would step past the end; the result stays within the text.
        i = std::min(i + length, utf8.size());
    }
    return i;
}

}
