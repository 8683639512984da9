/*
 * Writes and reads the object manifest: a text file of one field per line, with one section per
 * body kind. The kind 0 section starts with the dotted program version and the push files. Every
 * section then has its kind header, the pictures, Flash files, pull files and click-tos, and the
 * kind's closer. write_manifest appends a section to the file in pieces through a sink, and
 * format_manifest_section returns the same text whole. For reading, construct_manifest_reader
 * takes the version from the stream's first line. read_manifest then passes the stream to the
 * conversion readers, which expect the same order the writer uses.
 */
#include "shell/documents/manifest.h"

#include "core/files/file_path.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <limits>

namespace shell {

namespace {

// The index is the body kind, in the same order as the document's three body files.
constexpr std::array<std::string_view, 3> kind_headers {"<html>", "<htmllite>", "<text>"};
constexpr std::array<std::string_view, 3> kind_closers {"</html>", "</htmllite>", "</text>"};

bool is_document_kind(int kind)
{
    return kind >= 0 && kind < static_cast<int>(kind_headers.size());
}

// The last component of a path, as the manifest names a file that travels with the message.
std::string_view file_name_part(std::string_view path)
{
    // Either separator ends the folder part, so paths written on Windows lose their folders too.
    const auto separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void ends_with_strip(std::string_view& text, std::string_view tail)
{
    if (text.ends_with(tail))
        text.remove_suffix(tail.size());
}

// How much of a manifest section is gathered before it is handed on.
constexpr std::size_t manifest_piece_size = 64 * 1024;

// The manifest's own writing of text: one line, its CR and LF as blanks. With a sink, the
// text goes to it in pieces as it is made.
class manifest_text {
public:
    manifest_text() = default;
    explicit manifest_text(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) { }

    void line(std::string_view field)
    {
        // Only the newly added field is scanned, so each field stays on one line. For example,
        // "a\r\nb" is written as "a  b".
        const auto at = text_.size();
        text_ += field;
        for (auto i = at; i < text_.size(); ++i) {
            if (text_[i] == '\r' || text_[i] == '\n')
                text_[i] = ' ';
        }
        text_ += '\n';
        // With a sink, the buffer is handed on once it reaches 64 KiB. Without one, the whole text
        // stays in `text_` until take().
        if (sink_ && text_.size() >= manifest_piece_size)
            hand_on();
    }
    // What the sink has not had yet goes to it (an empty piece when nothing is left).
    void hand_on()
    {
        // The sink is called without a check, so this is only for a text made with a sink.
        sink_(text_);
        text_.clear();
    }
    void number(std::int32_t value) { line(std::to_string(value)); }
    void flag(std::int32_t value) { line(value != 0 ? "TRUE" : "FALSE"); }

    void object_part(const object_record& record)
    {
        // A pulled object keeps its full source. Any other object keeps only its file name, so
        // "/a/b/pic.gif" is written as "pic.gif".
        line(record.pulled != 0 ? std::string_view(record.source) : file_name_part(record.source));
        line(record.title);
        flag(record.pulled);
    }
    void picture(const picture_record& record, std::int32_t id)
    {
        line("<pic>");
        object_part(record);
        line(record.alternate_text);
        number(id);
        line("</pic>");
    }
    void flash(const flash_record& record, std::int32_t id)
    {
        line("<flash>");
        object_part(record);
        number(id);
        line("</flash>");
    }
    void pullfile(const pullfile_record& record, std::int32_t id)
    {
        line("<puf>");
        object_part(record.file);
        // The companion picture is written as a nested block and gets the pull file's own id.
        picture(record.picture, id);
        flag(record.show_size);
        number(id);
        line("</puf>");
    }
    void clickto(const clickto_record& record, std::int32_t id)
    {
        line("<cli>");
        // A click-to is written as a complete pull-file block followed by its target.
        pullfile(record, id);
        line(record.target);
        line("</cli>");
    }

    template <class Map, class Write>
    void section(std::string_view start, std::string_view end, const Map& map, Write write)
    {
        line(start);
        for (const auto& [id, record] : map)
            (this->*write)(record, id);
        line(end);
    }

    std::string take() { return std::move(text_); }

private:
    std::function<void(std::string_view)> sink_;
    std::string text_;
};

void write_manifest_section(manifest_text& text, int kind, const object_maps& maps,
    const std::vector<push_file_record>& push_files, const program_version& version)
{
    if (!is_document_kind(kind))
        return;
    if (kind == 0) {
        text.line(std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "."
            + std::to_string(version[3]));
        // Only the kind 0 section lists push files.
        text.line("<pushfiles>");
        for (const auto& push : push_files) {
            text.line("<push>");
            text.line(file_name_part(push.path));
            text.line("</push>");
        }
        text.line("</pushfiles>");
    }
    const auto index = static_cast<std::size_t>(kind);
    text.line(kind_headers[index]);
    text.section("<pictures>", "</pictures>", maps.pictures, &manifest_text::picture);
    text.section("<flashfiles>", "</flashfiles>", maps.flashfiles, &manifest_text::flash);
    text.section("<pullfiles>", "</pullfiles>", maps.pullfiles, &manifest_text::pullfile);
    text.section("<clicktos>", "</clicktos>", maps.clicktos, &manifest_text::clickto);
    text.line(kind_closers[index]);
}

// The C library's decimal reading of a version field, held to 32 bits; false when no digit follows.
bool version_field(std::string_view& text, int& value)
{
    std::size_t at = 0;
    // The reading follows strtol: leading whitespace, then an optional sign, then digits.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    long long magnitude = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        magnitude = std::min<long long>(magnitude * 10 + (text[at] - '0'), std::numeric_limits<std::int32_t>::max());
    value = static_cast<int>(negative ? -magnitude : magnitude);
    // Only the characters read are consumed, so the caller sees the '.' before the next field.
    text.remove_prefix(at);
    return true;
}

}

std::string make_manifest_path(std::string_view pull_folder, std::string_view dictionaries_folder)
{
    std::string_view base = pull_folder;
    const auto before = base.size();
    ends_with_strip(base, "_files/Pull_Files");
    // The slash form is tried first and the backslash form only if that left the path unchanged.
    // When neither matches, the whole folder path is named.
    if (base.size() == before)
        ends_with_strip(base, "_files\\Pull_Files");
    // The dictionaries folder is created before the path inside it is named.
    core::file_path(std::string(dictionaries_folder)).create_folder();
    constexpr std::string_view suffix = ".objects";
    return core::path_combine(dictionaries_folder, core::checked_path_name(base, suffix) + std::string(suffix));
}

std::string format_manifest_section(int kind, const object_maps& maps, const std::vector<push_file_record>& push_files,
    const program_version& version)
{
    manifest_text text;
    write_manifest_section(text, kind, maps, push_files, version);
    return text.take();
}

void write_manifest(int kind, const std::string& manifest_path, const object_maps& maps,
    const std::vector<push_file_record>& push_files, const program_version& version)
{
    // Appended as it is made: the section of a message with many objects is never held whole.
    manifest_text text([&manifest_path](std::string_view piece) { append_string_to_file(piece, manifest_path); });
    write_manifest_section(text, kind, maps, push_files, version);
    // The last hand-on sends whatever is left, which may be an empty piece.
    text.hand_on();
}

conversion::manifest_reader construct_manifest_reader(std::istream& stream, std::string_view objects_folder,
    std::string_view push_folder, core::object_name_counters& counters)
{
    // The version fields start at zero, so a missing or unreadable version line reads as 0.0.0.0.
    conversion::manifest_reader reader {stream, 0, 0, 0, 0, std::string(objects_folder), std::string(push_folder), counters};
    std::string first;
    std::getline(stream, first);
    std::string_view rest = first;
    int* fields[] = {&reader.major, &reader.minor, &reader.build, &reader.revision};
    // Reading stops at the first field that has no '.' before it or no digit. The remaining fields
    // stay 0, so "3.1" gives 3, 1, 0, 0.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) {
            if (!rest.starts_with('.'))
                break;
            rest.remove_prefix(1);
        }
        if (!version_field(rest, *fields[i]))
            break;
    }
    return reader;
}

void read_manifest(int kind, std::string_view objects_folder, std::string_view push_folder,
    const std::string& manifest_path, object_maps& maps, std::vector<push_file_record>& push_files,
    core::object_name_counters& counters)
{
    if (!is_document_kind(kind))
        return;
    std::ifstream file(manifest_path, std::ios::binary);
    // When the manifest cannot be opened, the maps and push files are left as they were.
    if (!file)
        return;
    auto reader = construct_manifest_reader(file, objects_folder, push_folder, counters);
    // A manifest whose major version is below 3 is read only for kind 0.
    if (reader.major < 3 && kind != 0)
        return;
    // The sections are read in the order write_manifest_section writes them.
    if (kind == 0)
        conversion::read_pushfiles_section(reader, push_files);
    const auto header = kind_headers[static_cast<std::size_t>(kind)];
    conversion::read_pictures_section(reader, header, maps.pictures);
    conversion::read_flashfiles_section(reader, header, maps.flashfiles);
    conversion::read_pullfiles_section(reader, header, maps.pullfiles);
    conversion::read_clicktos_section(reader, header, maps.clicktos);
}

}
