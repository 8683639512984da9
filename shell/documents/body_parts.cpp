/*
 * Builds and reads the body-parts text, which holds up to three message bodies, each between its
 * own start and end marker lines. Every reader walks the text line by line with line_at, and a
 * marker counts only at the start of a line. find_marked_section pulls out one kind's body,
 * body_parts_cut_short finds a start marker without its end, and body_parts_damaged rejects text
 * that is neither marked nor plain. read_marked_section reads the file and extracts one section.
 */
#include "shell/documents/body_parts.h"

#include "core/files/file_text.h"
#include "objects/shell_text.h"

#include <fstream>
#include <iterator>

namespace shell {

namespace {

constexpr int kind_count = 3;

struct line_span {
    std::size_t start = 0;
    std::size_t next = 0; // after its "\n", or the end of the text
};

// For "ab\ncd", start 0 gives {0, 3} and start 3 gives {3, 5}; start equal to the size gives
// {size, size}, which ends the readers' loops.
line_span line_at(std::string_view text, std::size_t start)
{
    const auto feed = text.find('\n', start);
    return {start, feed == std::string_view::npos ? text.size() : feed + 1};
}

// The kind whose start marker begins the line, or -1.
int opened_kind(std::string_view line)
{
    for (int kind = 0; kind < kind_count; ++kind) {
        if (line.starts_with(body_part_marker(kind, false)))
            return kind;
    }
    return -1;
}

}

void write_body_parts(const std::array<bool, 3>& present, const std::function<void(std::string_view)>& write,
    const std::function<void(int)>& write_body)
{
    for (int kind = 0; kind < kind_count; ++kind) {
        if (!present[static_cast<std::size_t>(kind)])
            continue;
        write(std::string(body_part_marker(kind, false)) + "\n");
        write_body(kind);
        // The "\n" before the end marker is what find_marked_section strips again, so a body not
        // ending in a newline reads back exactly.
        write("\n" + std::string(body_part_marker(kind, true)) + "\n");
    }
}

std::string format_body_parts(const std::array<std::optional<std::string>, 3>& bodies)
{
    std::string text;
    std::size_t size = 0;
    std::array<bool, 3> present {};
    for (std::size_t kind = 0; kind < bodies.size(); ++kind) {
        present[kind] = bodies[kind].has_value();
        // 64 bytes per present body covers its two marker lines and newlines; the figure only
        // sizes the reservation.
        size += present[kind] ? bodies[kind]->size() + 64 : 0;
    }
    text.reserve(size);
    write_body_parts(
        present, [&](std::string_view piece) { text += piece; },
        [&](int kind) { text += *bodies[static_cast<std::size_t>(kind)]; });
    return text;
}

std::optional<std::string> find_marked_section(std::string_view text, int kind)
{
    if (kind < 0 || kind >= kind_count)
        return std::nullopt;
    bool marked = false;
    for (auto line = line_at(text, 0); line.start < text.size(); line = line_at(text, line.next)) {
        const int opened = opened_kind(text.substr(line.start, line.next - line.start));
        if (opened < 0)
            continue;
        marked = true;
        const auto end_marker = body_part_marker(opened, true);
        const auto body_start = line.next;
        auto end = line_at(text, body_start);
        // With no end marker the scan runs to the end of the text, and the section's body is
        // everything after its start line.
        while (end.start < text.size() && !text.substr(end.start).starts_with(end_marker))
            end = line_at(text, end.next);
        if (opened != kind) {
            // Because sections are skipped whole, nothing inside another kind's body is read as a
            // marker; if its end marker was missing, end.start equals the size and the loop stops.
            line = end; // the next line read is the one behind the end marker
            continue;
        }
        // For "<start>\r\nbody\r\n\r\n<end>", the body is "body\r\n\r\n"; dropping the trailing CR
        // LF and folding the rest gives "body\n".
        const bool windows = line.next >= line.start + 2 && text[line.next - 1] == '\n' && text[line.next - 2] == '\r';
        std::string body(text.substr(body_start, end.start - body_start));
        if (windows && body.ends_with("\r\n"))
            body.resize(body.size() - 2);
        else if (body.ends_with('\n'))
            body.pop_back();
        if (windows)
            core::cstring_replace_all(body, "\r\n", "\n");
        return body;
    }
    // Text with sections but none of kind 0 gives nothing for kind 0.
    if (kind == 0 && !marked)
        return std::string(text);
    return std::nullopt;
}

std::optional<std::string> read_body_parts_text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Read in blocks: a message body is often megabytes, too long to take a byte at a time.
    std::string content;
    char block[64 * 1024];
    // The last, partial read sets the stream's fail state but still reports its byte count, so it
    // is appended; the next read returns 0 bytes and ends the loop.
    while (file.read(block, sizeof block) || file.gcount() > 0)
        content.append(block, static_cast<std::size_t>(file.gcount()));
    return content;
}

bool body_parts_cut_short(std::string_view text)
{
    for (auto line = line_at(text, 0); line.start < text.size(); line = line_at(text, line.next)) {
        const int opened = opened_kind(text.substr(line.start, line.next - line.start));
        if (opened < 0)
            continue;
        const auto end_marker = body_part_marker(opened, true);
        auto end = line_at(text, line.next);
        while (end.start < text.size() && !text.substr(end.start).starts_with(end_marker))
            end = line_at(text, end.next);
        // The section never closes, which means the text was cut short.
        if (end.start >= text.size())
            return true;
        line = end;
    }
    return false;
}

bool body_parts_damaged(std::string_view text)
{
    if (text.empty())
        return true;
    // A start marker anywhere counts here, not only at the start of a line.
    for (int kind = 0; kind < 3; ++kind)
        if (text.find(body_part_marker(kind, false)) != std::string_view::npos)
            return false;
    return text.find('\0') != std::string_view::npos;
}

bool read_marked_section(const std::string& path, int kind, std::string& text)
{
    const auto content = read_body_parts_text(path);
    // An unreadable file gives kind 0 an empty section: true, with nothing appended.
    if (!content)
        return kind == 0;
    const auto section = find_marked_section(*content, kind);
    if (!section)
        return false;
    text += *section;
    return true;
}

}
