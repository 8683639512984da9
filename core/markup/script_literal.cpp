/*
 * Builds the quoted literal byte by byte: the quote and the backslash get a backslash before them;
 * control bytes, DEL and "<" become "\x" and two uppercase hex digits, so "<" (0x3C) becomes \x3C.
 */
#include "core/markup/script_literal.h"

namespace core {

std::string script_string_literal(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F || c == '<') {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}
