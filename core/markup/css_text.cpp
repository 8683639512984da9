#include "core/markup/css_text.h"

#include "core/markup/ascii.h"
#include "core/markup/html_tag.h"
#include "core/util/utf8.h"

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

int hex_digit_value(char c)
{
    return is_ascii_digit(c) ? c - '0' : ascii_lower(c) - 'a' + 10;
}

// Undoes the escape whose backslash is at text[at]; the position of its last character.
std::size_t take_escape(std::string_view text, std::size_t at, std::string& out)
{
    std::size_t digits = 0;
    char32_t code_point = 0;
    while (digits < 6 && at + 1 + digits < text.size() && is_ascii_hex_digit(text[at + 1 + digits]))
        code_point = code_point * 16 + static_cast<char32_t>(hex_digit_value(text[at + 1 + digits++]));
    if (digits == 0) {
        // "\" and a line break continue the line; any other character stands for itself.
        if (at + 1 < text.size() && text[at + 1] != '\n')
            out += text[at + 1];
        return at + 1 < text.size() ? at + 1 : at;
    }
    append_utf8(out, code_point == 0 || code_point > 0x10FFFF ? char32_t {0xFFFD} : code_point);
    at += digits;
    // One blank after the digits ends the escape and belongs to it.
    if (at + 1 < text.size() && (text[at + 1] == ' ' || text[at + 1] == '\t' || text[at + 1] == '\n'))
        ++at;
    return at;
}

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

std::string css_first_family(std::string_view families)
{
    families = trim_view(families);
    char quote = 0;
    if (!families.empty() && (families.front() == '"' || families.front() == '\'')) {
        quote = families.front();
        families.remove_prefix(1);
    }
    std::string name;
    for (std::size_t at = 0; at < families.size(); ++at) {
        const char c = families[at];
        if (quote ? c == quote : c == ',')
            break;
        if (c == '\\')
            at = take_escape(families, at, name);
        else
            name += c;
    }
    return std::string(trim_view(name));
}

}
