/*
 * Escapes and decodes markup text around one test, reference_length, which recognises "&name;",
 * "&#digits;" and "&#xhex;" and requires the closing ";". With keep_references, the escapers leave
 * any "&" that already begins such a reference alone, so escaping twice gives the same text.
 * decode_basic_references undoes the five named references the escapers can produce, along with
 * valid numeric ones.
 */
#include "core/markup/escape.h"

#include "core/markup/ascii.h"
#include "core/util/utf8.h"

#include <utility>

namespace core {

// Counts from the "&" through the ";". For example, "&#x41;" at 0 steps over "#x", reads the
// digits "41" and finds ";" at 5, giving 6. Without the ";" the result is 0, so "&amp" alone is
// not a reference.
std::size_t reference_length(std::string_view text, std::size_t at)
{
    std::size_t i = at + 1;
    const std::size_t size = text.size();
    if (i < size && text[i] == '#') {
        ++i;
        const bool hex = i < size && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const std::size_t digits = i;
        while (i < size && (hex ? is_ascii_hex_digit(text[i]) : is_ascii_digit(text[i])))
            ++i;
        // "&#;" and "&#x;" have no digits and are not references.
        if (i == digits)
            return 0;
    } else {
        if (i >= size || !is_ascii_letter(text[i]))
            return 0;
        while (i < size && (is_ascii_letter(text[i]) || is_ascii_digit(text[i])))
            ++i;
    }
    return i < size && text[i] == ';' ? i + 1 - at : 0;
}

namespace {

// The text with "&", "<", ">" and, when in_attribute, '"' and `quote` written as references.
std::string escape(std::string_view text, bool in_attribute, char quote, escape_mode mode)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            if (mode == escape_mode::keep_references && reference_length(text, i) != 0)
                out += c;
            else
                out += "&amp;";
            continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"':
            out += in_attribute ? "&quot;" : "\"";
            continue;
        default:
            break;
        }
        // A quote other than '"' becomes a numeric reference, so "'" inside a single-quoted value
        // is written "&#39;".
        if (in_attribute && quote != '\0' && c == quote)
            out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        else
            out += c;
    }
    return out;
}

}

std::string escape_ampersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only ampersands change here; "<" and ">" pass through.
        if (text[i] == '&' && reference_length(text, i) == 0)
            out += "&amp;";
        else
            out += text[i];
    }
    return out;
}

std::string escape_attribute_value(std::string_view text, char quote, escape_mode mode)
{
    return escape(text, true, quote, mode);
}

std::string escape_text(std::string_view text, escape_mode mode)
{
    return escape(text, false, '\0', mode);
}

std::string decode_basic_references(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> named[] {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t length = text[i] == '&' ? reference_length(text, i) : 0;
        if (length == 0) {
            out += text[i];
            continue;
        }
        const auto reference = text.substr(i, length);
        if (reference[1] == '#') {
            const bool hex = reference[2] == 'x' || reference[2] == 'X';
            // The digits lie between "&#" (or "&#x") and ";". For example, "&#65;" has length 5
            // and gives substr(2, 2), which is "65".
            const auto digits = reference.substr(hex ? 3 : 2, reference.size() - (hex ? 4 : 3));
            char32_t code = 0;
            for (char c : digits) {
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
                // Stopping once the value passes 0x10FFFF keeps it from growing further, and the
                // check below then keeps the reference as written.
                if (code > 0x10FFFF)
                    break;
            }
            // Zero, values beyond Unicode and surrogates stay as written.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                out += reference;
            } else {
                append_utf8(out, code);
            }
            // Step to the ";"; the loop's ++i then moves past it.
            i += length - 1;
            continue;
        }
        bool known = false;
        for (const auto& [name, character] : named) {
            if (equal_ignoring_case(reference, name)) {
                out += character;
                known = true;
                break;
            }
        }
        // A named reference outside the table, such as "&nbsp;", stays as written.
        if (!known)
            out += reference;
        i += length - 1;
    }
    return out;
}

}
