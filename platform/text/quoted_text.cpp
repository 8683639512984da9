/*
 * Reads and writes the quoted text form. read_quoted undoes the escapes and stops at the closing
 * quote. append_quoted escapes backslash, quote and control bytes, so read_quoted gives back the
 * original text.
 */
#include "platform/text/quoted_text.h"

namespace platform::text {

bool read_quoted(std::string_view text, std::size_t& pos, std::string& out, std::string& reason)
{
    out.clear();
    if (pos >= text.size() || text[pos] != '"') {
        reason = "expected a quoted text";
        return false;
    }
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte leaves the loop and is reported as unterminated text.
        if (pos >= text.size())
            break;
        char e = text[pos++];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must be present and be hex, so \x4 at the end of the text fails instead
            // of reading past it. Example: \x1F gives 1 * 16 + 15 = 31.
            int high = pos < text.size() ? hex_digit(text[pos]) : -1;
            int low = pos + 1 < text.size() ? hex_digit(text[pos + 1]) : -1;
            if (high < 0 || low < 0) {
                reason = "bad \\x escape";
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            // Any other escaped character is refused, and the reason names it.
            reason = std::string("unknown escape \\") + e;
            return false;
        }
    }
    reason = "unterminated quoted text";
    return false;
}

void append_quoted(std::string& out, std::string_view text)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes and DEL become \x with two lowercase digits, for example \x01.
            // Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += digits[c >> 4];
                out += digits[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}
