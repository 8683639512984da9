#include "html/clipboard.h"

#include "core/markup/ascii.h"
#include "core/util/utf8.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace html {

std::optional<std::string> clipboard::get(std::string_view format) const
{
    if (system_)
        return from_system(format);
    const auto it = formats_.find(format);
    if (it == formats_.end())
        return std::nullopt;
    return it->second;
}

bool clipboard::offers_paste() const
{
    if (system_ && !system_->owns())
        return system_->has(platform::clipboard::html_type) || system_->has(platform::clipboard::text_type);
    // This program's own data is here, as it put it there.
    std::string fragment;
    const auto markup = formats_.find(html_clipboard_format);
    if (markup != formats_.end() && extract_fragment(markup->second, fragment))
        return true;
    const auto text = formats_.find(text_clipboard_format);
    return text != formats_.end() && !text->second.empty();
}

void clipboard::set(std::string_view format, std::string data)
{
    // Another program's data is not added to: what it held goes.
    if (system_ && !system_->owns())
        formats_.clear();
    formats_.insert_or_assign(std::string(format), std::move(data));
    publish();
}

void clipboard::set_only(std::string_view format, std::string data)
{
    formats_.clear();
    set(format, std::move(data));
}

void clipboard::clear()
{
    formats_.clear();
    publish();
}

void clipboard::publish()
{
    if (!system_)
        return;
    platform::clipboard::format_map published;
    for (const auto& [format, data] : formats_) {
        if (format == html_clipboard_format) {
            std::string fragment;
            if (extract_fragment(data, fragment))
                published.insert_or_assign(std::string(platform::clipboard::html_type), std::move(fragment));
        } else if (format == text_clipboard_format) {
            published.insert_or_assign(std::string(platform::clipboard::text_type), data);
        } else {
            published.insert_or_assign(format, data);
        }
    }
    system_->set(std::move(published));
}

namespace {

// Whether the start tag `open` ("<body") stands at `at` as a whole name.
bool tag_at(std::string_view markup, std::size_t at, std::string_view open)
{
    if (!core::starts_with_ignoring_case(markup.substr(at), open))
        return false;
    const std::size_t after = at + open.size();
    return after == markup.size() || std::string_view(">/ \t\r\n\f").find(markup[after]) != std::string_view::npos;
}

// The first start tag `open` ("<body"); npos for none.
std::size_t find_tag(std::string_view markup, std::string_view open)
{
    for (auto at = core::find_ignoring_case(markup, open); at != std::string_view::npos;
         at = core::find_ignoring_case(markup, open, at + 1)) {
        if (tag_at(markup, at, open))
            return at;
    }
    return std::string_view::npos;
}

// Another program's text/html is a whole page or a fragment. A paste takes what stands
// between the fragment marks when the page has them (as the other platform's clipboard
// marks it), else the page's body, else the markup after the charset declarations that
// some programs put before a fragment.
std::string_view pasted_part(std::string_view markup)
{
    constexpr std::string_view start_mark = "<!--StartFragment-->";
    constexpr std::string_view end_mark = "<!--EndFragment-->";
    if (const auto start = markup.find(start_mark); start != std::string_view::npos) {
        const auto from = start + start_mark.size();
        if (const auto end = markup.find(end_mark, from); end != std::string_view::npos)
            return markup.substr(from, end - from);
    }
    if (const auto body = find_tag(markup, "<body"); body != std::string_view::npos) {
        const auto open_end = markup.find('>', body);
        if (open_end == std::string_view::npos)
            return {};
        auto inside = markup.substr(open_end + 1);
        std::size_t close = std::string_view::npos;
        for (auto at = core::find_ignoring_case(inside, "</body"); at != std::string_view::npos;
             at = core::find_ignoring_case(inside, "</body", at + 1))
            close = at;
        return close == std::string_view::npos ? inside : inside.substr(0, close);
    }
    constexpr std::string_view blanks = " \t\r\n\f";
    std::size_t content = 0;
    for (auto at = markup.find_first_not_of(blanks); at != std::string_view::npos && tag_at(markup, at, "<meta");
         at = markup.find_first_not_of(blanks, content)) {
        const auto end = markup.find('>', at);
        if (end == std::string_view::npos)
            return {};
        content = end + 1;
    }
    return markup.substr(content);
}

}

std::optional<std::string> clipboard::from_system(std::string_view format) const
{
    if (format == text_clipboard_format)
        return system_->get(platform::clipboard::text_type);
    if (format != html_clipboard_format)
        return system_->get(format);
    // Asked only when offered: some programs answer any type with their text, which as markup
    // would lose its line breaks and spacing.
    if (!system_->has(platform::clipboard::html_type))
        return std::nullopt;
    auto markup = system_->get(platform::clipboard::html_type);
    if (!markup)
        return std::nullopt;
    // Some programs put their markup as UTF-16 behind a byte-order mark.
    if (markup->size() >= 2 && ((*markup)[0] == '\xFF' && (*markup)[1] == '\xFE'))
        *markup = core::utf16_to_utf8(std::string_view(*markup).substr(2), false);
    else if (markup->size() >= 2 && ((*markup)[0] == '\xFE' && (*markup)[1] == '\xFF'))
        *markup = core::utf16_to_utf8(std::string_view(*markup).substr(2), true);
    else if (markup->size() >= 3 && markup->compare(0, 3, "\xEF\xBB\xBF") == 0)
        markup->erase(0, 3);
    // A terminating zero some programs add is no part of the markup.
    while (!markup->empty() && markup->back() == '\0')
        markup->pop_back();
    return make_html_format(pasted_part(*markup));
}

namespace {

constexpr std::array<std::string_view, 7> field_names {
    "Version", "StartHTML", "EndHTML", "StartFragment", "EndFragment", "StartSelection", "EndSelection"};


std::string ten_digits(std::size_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010zu", value);
    return buffer;
}

// A decimal value after optional blanks; false on anything else or past the limits.
bool read_number(std::string_view text, std::size_t& value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

struct header_line {
    std::string_view name;
    std::string_view value;
};

// The line from `at` to its "\r\n" split at its first colon; `at` moves behind it.
bool next_line(std::string_view text, std::size_t& at, header_line& line)
{
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos)
        return false;
    const std::string_view whole = text.substr(at, end - at);
    const std::size_t colon = whole.find(':');
    line = colon == std::string_view::npos ? header_line {whole, {}} : header_line {whole.substr(0, colon), whole.substr(colon + 1)};
    at = end + 2;
    return colon != std::string_view::npos;
}

bool read_field(std::string_view text, std::size_t& at, std::string_view name, std::size_t& value)
{
    header_line line;
    return next_line(text, at, line) && core::equal_ignoring_case(line.name, name) && read_number(line.value, value) && value != 0;
}

bool is_offset(std::string_view name) { return !core::equal_ignoring_case(name, "Version"); }

bool starts_with_end(std::string_view name) { return core::starts_with_ignoring_case(name, "End"); }

struct field {
    std::string name;
    std::size_t value;
    std::size_t width;
    bool offset;
    std::string text; // the line as it was, for fields that stay
};

// The header's field lines up to the first line that is none; `end` gets where it stops.
bool read_header(std::string_view text, std::vector<field>& fields, std::size_t& end)
{
    std::size_t at = 0;
    for (;;) {
        std::size_t next = at;
        header_line line;
        if (!next_line(text, next, line) || !is_html_format_field(line.name))
            break;
        field f {std::string(line.name), 0, line.value.size(), is_offset(line.name), std::string(text.substr(at, next - at))};
        if (f.offset && !read_number(line.value, f.value))
            return false;
        fields.push_back(std::move(f));
        at = next;
    }
    end = at;
    return true;
}

std::string padded(std::size_t value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

}

std::string make_html_format(std::string_view fragment)
{
    constexpr std::string_view before = "<html>\r\n<body>\r\n<!--StartFragment-->";
    constexpr std::string_view after = "<!--EndFragment-->\r\n</body>\r\n</html>";
    // Five lines: "Version:0.9" and four ten-digit offsets.
    constexpr std::size_t header = 13 + 22 + 20 + 26 + 24;
    const std::size_t fragment_start = header + before.size();
    const std::size_t fragment_end = fragment_start + fragment.size();
    std::string text = "Version:0.9\r\nStartHTML:" + ten_digits(header) + "\r\nEndHTML:"
        + ten_digits(fragment_end + after.size()) + "\r\nStartFragment:" + ten_digits(fragment_start)
        + "\r\nEndFragment:" + ten_digits(fragment_end) + "\r\n";
    text += before;
    text += fragment;
    text += after;
    return text;
}

bool parse_fragment_offsets(std::string_view text, std::size_t& start, std::size_t& end)
{
    std::size_t at = 0;
    for (int skipped = 0; skipped < 3; ++skipped) {
        const std::size_t line_end = text.find("\r\n", at);
        if (line_end == std::string_view::npos)
            return false;
        at = line_end + 2;
    }
    std::size_t first = 0;
    std::size_t last = 0;
    if (!read_field(text, at, "StartFragment", first) || !read_field(text, at, "EndFragment", last))
        return false;
    if (first > last || last > text.size())
        return false;
    start = first;
    end = last;
    return true;
}

bool extract_fragment(std::string_view text, std::string& fragment)
{
    std::size_t start = 0;
    std::size_t end = 0;
    if (!parse_fragment_offsets(text, start, end))
        return false;
    fragment.assign(text.substr(start, end - start));
    return true;
}

bool is_html_format_field(std::string_view name)
{
    for (std::string_view known : field_names)
        if (core::equal_ignoring_case(name, known))
            return true;
    return false;
}

bool replace_fragment(std::string& text, std::string_view new_fragment)
{
    std::size_t start = 0;
    std::size_t end = 0;
    if (!parse_fragment_offsets(text, start, end))
        return false;
    std::vector<field> fields;
    std::size_t header_end = 0;
    if (!read_header(text, fields, header_end) || header_end > start)
        return false;
    const auto delta = static_cast<long long>(new_fragment.size()) - static_cast<long long>(end - start);
    // The End offsets move by the fragment's change; when a value needs more digits the
    // header grows, and every offset moves by that growth as well, until the widths settle.
    std::size_t growth = 0;
    std::string header;
    for (int round = 0; round < 4; ++round) {
        header.clear();
        for (const field& f : fields) {
            if (!f.offset) {
                header += f.text;
                continue;
            }
            long long value = static_cast<long long>(f.value) + static_cast<long long>(growth);
            if (starts_with_end(f.name))
                value += delta;
            if (value < 0)
                return false;
            header += f.name + ":" + padded(static_cast<std::size_t>(value), f.width) + "\r\n";
        }
        const std::size_t new_growth = header.size() > header_end ? header.size() - header_end : 0;
        if (new_growth == growth)
            break;
        growth = new_growth;
    }
    if (header.size() != header_end + growth)
        return false;
    std::string result = header;
    result.append(text, header_end, start - header_end);
    result += new_fragment;
    result.append(text, end);
    std::string check;
    if (!extract_fragment(result, check) || check != new_fragment)
        return false;
    text = std::move(result);
    return true;
}

}
