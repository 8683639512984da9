#include "imagemap/map_file.h"

#include "core/markup/ascii.h"
#include "core/markup/escape.h"
#include "core/markup/page_charset.h"

#include <algorithm>

namespace imagemap {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool is_name_char(char c)
{
    return !is_space(c) && c != '=' && c != '>' && c != '<' && c != '"' && c != '\'' && c != '/';
}

// Calls `seen` with the name of each tag in order and the place just past the name, which it
// may move on; it answers false to stop.
template <typename Seen>
void for_each_tag(std::string_view text, Seen seen)
{
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        ++at;
        const std::size_t name_start = at;
        while (at < text.size() && is_name_char(text[at]))
            ++at;
        if (!seen(text.substr(name_start, at - name_start), at))
            return;
    }
}

struct tag_attributes {
    std::string shape, coords, href, alt, qbo;
};

// Reads the attributes of a tag from `at` (just past its name) to its ">" (or the end of
// the text); `at` ends past it. Each attribute is taken on its own: the first of a name wins.
tag_attributes read_attributes(std::string_view text, std::size_t& at)
{
    tag_attributes found;
    bool seen[5] {};
    while (at < text.size()) {
        while (at < text.size() && (is_space(text[at]) || text[at] == '/'))
            ++at;
        if (at >= text.size())
            break;
        if (text[at] == '>') {
            ++at;
            break;
        }
        const std::size_t name_start = at;
        while (at < text.size() && is_name_char(text[at]))
            ++at;
        if (at == name_start) { // a stray quote, "<" or "=": passed over
            ++at;
            continue;
        }
        const auto name = text.substr(name_start, at - name_start);
        std::size_t look = at;
        while (look < text.size() && is_space(text[look]))
            ++look;
        std::string_view value;
        if (look < text.size() && text[look] == '=') {
            at = look + 1;
            while (at < text.size() && is_space(text[at]))
                ++at;
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const char quote = text[at++];
                const auto end = text.find(quote, at);
                const auto stop = end == std::string_view::npos ? text.size() : end;
                value = text.substr(at, stop - at);
                at = end == std::string_view::npos ? text.size() : end + 1;
            } else {
                const std::size_t value_start = at;
                while (at < text.size() && !is_space(text[at]) && text[at] != '>')
                    ++at;
                value = text.substr(value_start, at - value_start);
            }
        }
        static constexpr std::string_view names[] {"shape", "coords", "href", "alt", "qbo"};
        std::string* targets[] {&found.shape, &found.coords, &found.href, &found.alt, &found.qbo};
        for (std::size_t i = 0; i < 5; ++i) {
            if (!seen[i] && core::equal_ignoring_case(name, names[i])) {
                seen[i] = true;
                // The references the writer makes and numeric ones read back; a named one
                // such as "&eacute;" stays as written, and is written so again.
                *targets[i] = core::decode_basic_references(value);
            }
        }
    }
    return found;
}

// A value as the file holds it, so that it reads back the same: what the reader decodes (the
// writer's own references and numeric ones) is escaped, and a named reference the reader
// keeps (such as "&eacute;" in a hand-written map) stays as it is.
std::string file_value(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const auto amp = std::min(value.find('&', i), value.size());
        out += core::escape_attribute_value(value.substr(i, amp - i), '"', core::escape_mode::exact);
        if (amp == value.size())
            break;
        const auto length = core::reference_length(value, amp);
        const auto reference = value.substr(amp, length);
        const bool kept = length != 0 && reference[1] != '#' && core::decode_basic_references(reference) == reference;
        out += kept ? reference : std::string_view("&amp;");
        i = amp + (kept ? length : 1);
    }
    return out;
}

void append_attribute(std::string& tag, std::string_view name, std::string_view value)
{
    tag += ' ';
    tag += name;
    tag += "=\"";
    tag += file_value(value);
    tag += '"';
}

}

std::string write_area_tag(const area_record& record, std::string_view quorbis_id)
{
    if (record.shape.empty())
        return {};
    std::string tag = "<area";
    append_attribute(tag, "shape", record.shape);
    append_attribute(tag, "coords", record.coords);
    if (record.has_link()) {
        append_attribute(tag, "href", record.href);
        append_attribute(tag, "alt", record.alt);
        if (record.has_kind())
            append_attribute(tag, "qbo", kind_word(record.kind));
        if (!quorbis_id.empty())
            append_attribute(tag, "quorbis_id", quorbis_id);
    } else {
        // An alternative text without a link is kept too.
        if (!record.alt.empty())
            append_attribute(tag, "alt", record.alt);
        tag += " nohref";
    }
    return tag + ">";
}

std::string write_map_file(const std::vector<area_record>& records)
{
    std::string text = "<map name=\"imagemap\">\r\n";
    for (const auto& record : records) {
        if (!record.shape.empty())
            text += write_area_tag(record) + "\r\n";
    }
    text += "</map>\r\n";
    return text;
}

std::vector<area_record> read_map_file(std::string_view text)
{
    std::vector<area_record> records;
    for_each_tag(text, [&](std::string_view name, std::size_t& at) {
        if (!core::equal_ignoring_case(name, "area"))
            return true;
        auto attributes = read_attributes(text, at);
        // An area without a shape is a rectangle, as pages take it; one for the rest of the
        // picture ("default") has no shape to draw but is kept, so that a save keeps its link.
        attributes.shape = area_shape(std::move(attributes.shape));
        if (shape_kind_from_word(attributes.shape) == shape_kind::none && !is_default_shape(attributes.shape))
            return true;
        area_record record;
        record.shape = std::move(attributes.shape);
        record.coords = std::move(attributes.coords);
        record.href = std::move(attributes.href);
        record.alt = std::move(attributes.alt);
        record.kind = kind_from_word(attributes.qbo);
        records.push_back(std::move(record));
        return true;
    });
    return records;
}

map_contents read_map_bytes(std::string_view bytes)
{
    std::string decoded;
    const std::string_view text = core::decode_plain_lines(bytes, decoded) ? std::string_view(decoded) : bytes;
    map_contents contents {read_map_file(text), true};
    if (contents.records.empty()) {
        bool map_element = false;
        for_each_tag(text, [&](std::string_view name, std::size_t&) {
            map_element = core::equal_ignoring_case(name, "map");
            return !map_element;
        });
        contents.readable = map_element || std::all_of(text.begin(), text.end(), is_space);
    }
    return contents;
}

}
