#include "broadcast/package/body_charset.h"

#include "core/markup/ascii.h"
#include "core/markup/page_charset.h"

#include <utility>
#include <vector>

namespace broadcast {

namespace {

constexpr int text_kind = 2;
constexpr const char* utf8_label = "UTF-8";
constexpr char32_t euro_sign = 0x20AC;
constexpr std::string_view euro_sign_utf8 = "\xE2\x82\xAC";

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

// The body in the charset; nothing when a character the charset lacks stands where no
// reference stands for it (anywhere in a text body).
std::optional<std::string> encoded(std::string text, int kind, const std::string& charset)
{
    const bool html = kind != text_kind;
    if (strict_readers_lack(charset, euro_sign)) {
        const ranges unread = html ? unread_ranges(text) : ranges {};
        for (auto at = text.rfind(euro_sign_utf8); at != std::string::npos;
             at = at == 0 ? std::string::npos : text.rfind(euro_sign_utf8, at - 1)) {
            if (!html || inside(unread, at))
                return std::nullopt;
            text.replace(at, euro_sign_utf8.size(), reference(euro_sign));
        }
    }
    const ranges unread = html ? unread_ranges(text) : ranges {};
    std::string bytes;
    const bool whole = core::encode_utf8_text(text, charset, bytes, [&](char32_t code, std::size_t offset, std::string& out) {
        if (!html || inside(unread, offset))
            return false;
        out += reference(code);
        return true;
    });
    if (!whole)
        return std::nullopt;
    return bytes;
}

labelled_bodies as_utf8(std::string label, const std::map<int, std::string>& texts)
{
    labelled_bodies result {std::move(label), {}};
    for (const auto& [kind, text] : texts)
        result.bytes[kind] = kind == text_kind ? text : with_declared_charset(text, result.charset);
    return result;
}

}

std::string body_text(std::string_view bytes, int kind)
{
    if (kind != text_kind)
        return core::decode_page_bytes(bytes);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (core::valid_utf8(bytes))
        return std::string(bytes);
    return core::to_utf8(bytes, "WINDOWS-1252");
}

std::optional<labelled_bodies> label_bodies(const std::string& chosen, const std::map<int, std::string>& texts)
{
    if (chosen.empty())
        return std::nullopt;
    if (names_utf8(chosen))
        return as_utf8(chosen, texts);
    labelled_bodies result {chosen, {}};
    for (const auto& [kind, text] : texts) {
        auto bytes = encoded(kind == text_kind ? text : with_declared_charset(text, chosen), kind, chosen);
        if (!bytes)
            return as_utf8(utf8_label, texts);
        result.bytes[kind] = std::move(*bytes);
    }
    return result;
}

}
