#include "broadcast/package/body_charset.h"

#include "core/markup/ascii.h"
#include "core/markup/page_charset.h"
#include "core/util/utf8.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace broadcast {

namespace {

constexpr int text_kind = 2;
constexpr const char* utf8_label = "UTF-8";
constexpr char32_t euro_sign = 0x20AC;

bool names_utf8(std::string_view charset)
{
    return core::equal_ignoring_case(charset, "UTF-8") || core::equal_ignoring_case(charset, "UTF8");
}

// Vendors gave the euro sign a place in Big5 (as in code page 950), which readers of Big5
// itself do not read: under that label it does not fit.
bool strict_readers_lack(std::string_view charset, char32_t code)
{
    return core::equal_ignoring_case(charset, "BIG5") && code == euro_sign;
}

using ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Where a numeric reference is not read in a page: comments, scripts and style sheets.
ranges unread_ranges(std::string_view html)
{
    ranges found;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        const std::string_view rest = html.substr(at);
        std::size_t end = std::string_view::npos;
        if (rest.starts_with("<!--")) {
            end = html.find("-->", at + 4);
            end = end == std::string_view::npos ? html.size() : end + 3;
        } else {
            for (const char* element : {"script", "style"}) {
                const std::string open = std::string("<") + element;
                if (!core::starts_with_ignoring_case(rest, open) || rest.size() <= open.size()
                    || !(rest[open.size()] == '>' || rest[open.size()] == ' ' || rest[open.size()] == '\t'
                        || rest[open.size()] == '\r' || rest[open.size()] == '\n' || rest[open.size()] == '/'))
                    continue;
                end = core::find_ignoring_case(html, std::string("</") + element, at + open.size());
                end = end == std::string_view::npos ? html.size() : end;
            }
        }
        if (end == std::string_view::npos)
            continue;
        found.emplace_back(at, end);
        at = end == html.size() ? end - 1 : end;
    }
    return found;
}

bool inside(const ranges& spans, std::size_t offset)
{
    for (const auto& [from, to] : spans)
        if (offset >= from && offset < to)
            return true;
    return false;
}

std::string reference(char32_t code)
{
    return "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
}

// The page with the charset its META elements declare (http-equiv content or charset
// attribute) set to `charset`.
std::string with_declared_charset(std::string html, std::string_view charset)
{
    for (std::size_t at = core::find_ignoring_case(html, "<meta"); at != std::string::npos;
         at = core::find_ignoring_case(html, "<meta", at + 5)) {
        const std::size_t tag_end = html.find('>', at);
        if (tag_end == std::string::npos)
            break;
        std::size_t value = core::find_ignoring_case(std::string_view(html).substr(0, tag_end), "charset", at);
        if (value == std::string::npos)
            continue;
        value += 7;
        while (value < tag_end && (html[value] == ' ' || html[value] == '\t'))
            ++value;
        if (value >= tag_end || html[value] != '=')
            continue;
        ++value;
        while (value < tag_end && (html[value] == ' ' || html[value] == '\t'))
            ++value;
        if (value < tag_end && (html[value] == '"' || html[value] == '\''))
            ++value;
        std::size_t value_end = value;
        while (value_end < tag_end && html[value_end] != '"' && html[value_end] != '\'' && html[value_end] != ';'
            && html[value_end] != ' ' && html[value_end] != '/')
            ++value_end;
        html.replace(value, value_end - value, charset);
    }
    return html;
}

// The code points of UTF-8 text, each with its offset and length.
template <typename Visit> void for_each_character(std::string_view text, Visit visit)
{
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        n = std::min(n, text.size() - at);
        char32_t code = n == 1 ? c : (c & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        visit(code, at, n);
        at += n;
    }
}

// Whether the charset holds the character: iconv writes some characters it lacks as others
// (the yen sign as a backslash in EUC-JP), so only one that reads back as itself counts. A
// character beyond ASCII written as an ASCII byte does not either (the yen sign as 0x5C in
// Shift-JIS): every reader of the label reads that byte as its ASCII character.
bool holds(const std::string& charset, std::string_view character, char32_t code)
{
    if (strict_readers_lack(charset, code))
        return false;
    std::string bytes;
    const bool written = core::encode_utf8_text(character, charset, bytes, [](char32_t, std::size_t, std::string&) {
        return false;
    });
    if (code > 0x7F && bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80)
        return false;
    return written && core::to_utf8(bytes, charset) == character;
}

// The body in the charset; nothing when a character the charset lacks stands where no
// reference stands for it (anywhere in a text body).
std::optional<std::string> encoded(const std::string& text, int kind, const std::string& charset)
{
    const bool html = kind != text_kind;
    std::map<char32_t, bool> held;
    for_each_character(text, [&](char32_t code, std::size_t at, std::size_t length) {
        if (!held.contains(code))
            held[code] = holds(charset, std::string_view(text).substr(at, length), code);
    });
    // What the charset lacks becomes a reference first; iconv then meets only what it holds.
    std::string held_text;
    if (!std::all_of(held.begin(), held.end(), [](const auto& entry) { return entry.second; })) {
        const ranges unread = html ? unread_ranges(text) : ranges {};
        held_text.reserve(text.size());
        bool lacking = false;
        for_each_character(text, [&](char32_t code, std::size_t at, std::size_t length) {
            if (held[code])
                held_text.append(text, at, length);
            else if (html && !inside(unread, at))
                held_text += reference(code);
            else
                lacking = true;
        });
        if (lacking)
            return std::nullopt;
    }
    std::string bytes;
    if (!core::encode_utf8_text(held_text.empty() ? text : held_text, charset, bytes,
            [](char32_t, std::size_t, std::string&) { return false; }))
        return std::nullopt;
    return bytes;
}

labelled_bodies as_utf8(std::string label, const std::map<int, std::string>& texts, const std::vector<std::string>& lines)
{
    labelled_bodies result {std::move(label), {}, lines};
    for (const auto& [kind, text] : texts)
        result.bytes[kind] = kind == text_kind ? text : with_declared_charset(text, result.charset);
    return result;
}

}

std::string body_text(std::string_view bytes, int kind)
{
    // Whatever the page claims, what comes out is well-formed UTF-8 (no encoded surrogates).
    if (kind != text_kind)
        return core::sanitize_utf8(core::decode_page_bytes(bytes));
    return core::sanitize_utf8(core::decode_text_bytes(bytes));
}

std::optional<labelled_bodies> label_bodies(const std::string& chosen, const std::map<int, std::string>& texts,
    const std::vector<std::string>& lines)
{
    if (chosen.empty())
        return std::nullopt;
    if (names_utf8(chosen))
        return as_utf8(chosen, texts, lines);
    labelled_bodies result {chosen, {}, {}};
    for (const auto& [kind, text] : texts) {
        auto bytes = encoded(kind == text_kind ? text : with_declared_charset(text, chosen), kind, chosen);
        if (!bytes)
            return as_utf8(utf8_label, texts, lines);
        result.bytes[kind] = std::move(*bytes);
    }
    for (const auto& line : lines) {
        auto bytes = encoded(line, text_kind, chosen);
        if (!bytes)
            return as_utf8(utf8_label, texts, lines);
        result.lines.push_back(std::move(*bytes));
    }
    return result;
}

}
