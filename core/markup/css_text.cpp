#include "core/markup/css_text.h"

#include "core/markup/ascii.h"

namespace core {

namespace {

// Where a scan of style text stands: inside a quoted string (its quote) and how deep in
// parentheses.
struct css_scan {
    char quote = 0;
    int depth = 0;

    // Moves over text[at]; the position of the last character taken (an escape takes two).
    std::size_t take(std::string_view text, std::size_t at)
    {
        const char c = text[at];
        if (c == '\\')
            return at + 1 < text.size() ? at + 1 : at;
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        }
        return at;
    }
    bool outside() const { return quote == 0 && depth == 0; }
};

bool is_plain_family_byte(unsigned char c)
{
    return is_ascii_letter(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) || c == ' ' || c == '-'
        || c == '_' || c == '.' || c == ',' || c >= 0x80;
}

}

std::size_t css_declaration_end(std::string_view text, std::size_t from)
{
    css_scan scan;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == ';' && scan.outside())
            return at;
        at = scan.take(text, at);
    }
    return std::string_view::npos;
}

bool is_single_css_value(std::string_view value)
{
    css_scan scan;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const auto c = static_cast<unsigned char>(value[at]);
        if (c < 0x20 || c == 0x7F || c == '<' || c == '>')
            return false;
        // A comment left open would swallow the declarations after it.
        if (scan.outside() && (c == ';' || c == '{' || c == '}' || value.substr(at, 2) == "/*"))
            return false;
        at = scan.take(value, at);
    }
    return scan.outside() && (value.empty() || value.back() != '\\');
}

std::string css_font_family(std::string_view face)
{
    bool plain = true;
    for (unsigned char c : face)
        plain = plain && is_plain_family_byte(c);
    if (plain)
        return std::string(face);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : face) {
        if (is_plain_family_byte(c)) {
            out += static_cast<char>(c);
            continue;
        }
        // A blank ends the escape, so the character after it is read as itself.
        out += '\\';
        if (c >= 0x10)
            out += digits[c >> 4];
        out += digits[c & 0x0F];
        out += ' ';
    }
    out += '"';
    return out;
}

}
