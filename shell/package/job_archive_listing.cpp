/*
 * Checks a job package's listings before it is unpacked. check_job_zip_listing and
 * check_job_zip_totals check the zip's single member and its total size. check_job_archive_listing
 * reads the tar's long listing line by line, through parse_line, take_field and unquote_whole.
 * Every entry must be a plain file or a folder under "<stem>_files" with clean path components.
 * Entries and bytes must stay within the limits, and the body-parts and manifest files must be
 * present. Every check returns an empty string on success and a readable refusal otherwise, and
 * names are decoded with windows_package_text before they are compared.
 */
#include "shell/package/job_archive_listing.h"

#include "core/markup/page_charset.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace shell {

std::string windows_package_text(std::string_view bytes)
{
    std::string decoded;
    // When decoding fails the raw bytes are returned unchanged rather than an empty name.
    return core::decode_unmarked_text(bytes, nullptr, decoded) ? decoded : std::string(bytes);
}

namespace {

struct entry {
    char type = 0;
    std::uint64_t size = 0;
    std::string name;
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The next field ending at a blank; the blanks after it are passed over.
std::string_view take_field(std::string_view& line)
{
    // Without a blank, the whole rest of the line is the field and the line is left empty.
    auto end = line.find(' ');
    auto field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    return field;
}

std::optional<std::uint64_t> decimal(std::string_view digits)
{
    // Nineteen digits at most, so the value cannot overflow 64 bits: the largest such number,
    // 9999999999999999999, is below 2^64.
    if (digits.empty() || digits.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c))
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

bool is_owner(std::string_view field)
{
    // Both sides must be decimal. For example, "1000/100" passes, while "user/group" or "1000"
    // alone fails.
    auto slash = field.find('/');
    return slash != std::string_view::npos && decimal(field.substr(0, slash)) && decimal(field.substr(slash + 1));
}

bool is_permissions(std::string_view field)
{
    // Only the nine permission characters are checked here. The type character is the caller's
    // concern.
    if (field.size() != 9)
        return false;
    for (char c : field) {
        if (std::string_view("rwxsStT-").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// A name in C quoting: the text between the quotes, escapes resolved; the rest of the line
// must be empty.
std::optional<std::string> unquote_whole(std::string_view text)
{
    // There must be an opening quote and room for a closing one.
    if (text.size() < 2 || text.front() != '"')
        return std::nullopt;
    std::string name;
    std::size_t i = 1;
    while (i < text.size()) {
        char c = text[i++];
        if (c == '"')
            return i == text.size() ? std::optional<std::string>(name) : std::nullopt;
        if (c != '\\') {
            name += c;
            continue;
        }
        if (i == text.size())
            return std::nullopt;
        char e = text[i++];
        switch (e) {
        case 'a': name += '\a'; break;
        case 'b': name += '\b'; break;
        case 'f': name += '\f'; break;
        case 'n': name += '\n'; break;
        case 'r': name += '\r'; break;
        case 't': name += '\t'; break;
        case 'v': name += '\v'; break;
        case '\\': case '"': case '?': case '\'': name += e; break;
        default: {
            // An octal escape needs exactly three digits, and two more must still be in the text.
            if (e < '0' || e > '7' || i + 2 > text.size())
                return std::nullopt;
            int value = e - '0';
            for (int k = 0; k < 2; ++k) {
                char d = text[i++];
                if (d < '0' || d > '7')
                    return std::nullopt;
                value = value * 8 + (d - '0');
            }
            // Worked through: \101 is 65, the letter 'A'. \000 is refused, so names carry no NUL,
            // and \777 (511) is refused for not fitting in a byte.
            if (value == 0 || value > 0xFF)
                return std::nullopt;
            name += static_cast<char>(value);
        }
        }
    }
    // Reached only when the closing quote is missing.
    return std::nullopt;
}

std::optional<entry> parse_line(std::string_view line, std::string& why)
{
    auto mode = take_field(line);
    // The mode is a type character followed by nine permission characters, as in "-rw-r--r--".
    if (mode.size() != 10 || !is_permissions(mode.substr(1))) {
        why = "it is not an entry of the archive";
        return std::nullopt;
    }
    entry result;
    result.type = mode[0];
    // Links, devices and other special entries are refused even when the line is well formed.
    if (result.type != '-' && result.type != 'd') {
        why = "only plain files and folders may be imported";
        return std::nullopt;
    }
    if (!is_owner(take_field(line))) {
        why = "it is not an entry of the archive";
        return std::nullopt;
    }
    auto size = decimal(take_field(line));
    // The date and time stand between the size and the quoted name.
    auto quote = line.find('"');
    // A quote at position 0 means there was nothing between the size and the name, so no date or
    // time was present.
    if (!size || quote == std::string_view::npos || quote == 0) {
        why = "it is not an entry of the archive";
        return std::nullopt;
    }
    auto name = unquote_whole(line.substr(quote));
    if (!name) {
        why = "its name is not one quoted name";
        return std::nullopt;
    }
    result.size = *size;
    // The name is decoded before any comparison, so the expected names are matched against decoded
    // text.
    result.name = windows_package_text(*name);
    return result;
}

// The name's components, empty when one is empty, "." or "..". A folder's name may end in "/".
std::vector<std::string_view> components(std::string_view name, bool folder)
{
    // Only one trailing slash is dropped. "a//" keeps a slash and so ends in an empty component,
    // which is refused.
    if (folder && name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    std::vector<std::string_view> parts;
    while (true) {
        auto slash = name.find('/');
        auto part = name.substr(0, slash);
        // Any empty, "." or ".." component rejects the whole name. This also covers a leading
        // slash and a doubled slash.
        if (part.empty() || part == "." || part == "..")
            return {};
        parts.push_back(part);
        if (slash == std::string_view::npos)
            return parts;
        name.remove_prefix(slash + 1);
    }
}

}

std::string check_job_archive_listing(std::string_view listing, std::string_view stem, const job_archive_limits& limits)
{
    // The stem must be one name with no slash, because it builds the top folder.
    if (stem.empty() || stem.find('/') != std::string_view::npos)
        return "the package's name gives no message name";
    // For the stem "qbw1" this gives the top "qbw1_files", the body parts file
    // "qbw1_files/qbw1.dndtf" and the manifest "qbw1_files/qbw1.objects".
    const std::string top = std::string(stem) + "_files";
    const std::string body_parts = top + "/" + std::string(stem) + ".dndtf";
    const std::string manifest = top + "/" + std::string(stem) + ".objects";
    bool has_body_parts = false;
    bool has_manifest = false;
    std::uint64_t members = 0;
    std::uint64_t bytes = 0;
    std::size_t line_number = 0;
    while (!listing.empty()) {
        auto end = listing.find('\n');
        auto line = listing.substr(0, end);
        // The last line may have no newline, and it is still checked.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        ++line_number;
        const auto where = "line " + std::to_string(line_number) + " of the archive's listing: ";
        std::string why;
        auto parsed = parse_line(line, why);
        if (!parsed)
            return where + why + ": " + std::string(line.substr(0, 200));
        auto parts = components(parsed->name, parsed->type == 'd');
        if (parts.empty())
            return where + "the name \"" + parsed->name + "\" has an empty, \".\" or \"..\" component";
        // The top folder itself may be listed as a folder, but a plain file named only the top is
        // refused.
        if (parts.front() != top || (parsed->type == '-' && parts.size() == 1))
            return where + "\"" + parsed->name + "\" is not inside " + top;
        // Entries are counted only after their names pass, and the count stops the scan at once.
        if (++members > limits.members)
            return "the archive has more than " + std::to_string(limits.members) + " entries";
        // Summed whole (saturating), so that the refusal says how much the package holds.
        bytes = parsed->size > UINT64_MAX - bytes ? UINT64_MAX : bytes + parsed->size;
        // Only plain files meet the requirements. A folder with the body's name does not.
        if (parsed->type == '-') {
            has_body_parts = has_body_parts || parsed->name == body_parts;
            has_manifest = has_manifest || parsed->name == manifest;
        }
    }
    // The byte limit is checked after every line has been read, so the total reported is the whole
    // sum. An empty listing passes this check and is then refused for lacking the body parts.
    if (bytes > limits.bytes)
        return unpacked_size_refusal(bytes, limits.bytes);
    if (!has_body_parts)
        return "the archive lacks " + body_parts;
    if (!has_manifest)
        return "the archive lacks " + manifest;
    return {};
}

std::string check_job_zip_listing(std::string_view names, std::string_view stem)
{
    const std::string expected = std::string(stem) + ".tar";
    // Only one trailing newline is dropped. Any other line makes the text differ from the single
    // expected name.
    if (names.size() && names.back() == '\n')
        names.remove_suffix(1);
    if (stem.empty() || windows_package_text(names) != expected)
        return "the package must hold exactly one file, " + expected;
    return {};
}

std::string unpacked_size_refusal(std::uint64_t bytes, std::uint64_t most)
{
    return "the package would unpack to " + std::to_string(bytes) + " bytes, more than the " + std::to_string(most)
        + " bytes a job package may hold";
}

std::string check_job_zip_totals(std::string_view totals, std::uint64_t most)
{
    constexpr std::string_view unit = " bytes uncompressed";
    // The digits counted are the ones right before the first " bytes uncompressed". For example,
    // "3 files, 1234 bytes uncompressed" gives 1234.
    const auto at = totals.find(unit);
    auto start = at;
    while (start != std::string_view::npos && start > 0 && totals[start - 1] >= '0' && totals[start - 1] <= '9')
        --start;
    std::uint64_t bytes = 0;
    if (at == std::string_view::npos || start == at
        || std::from_chars(totals.data() + start, totals.data() + at, bytes).ec != std::errc())
        return "the package's listing gives no size: " + std::string(totals.substr(0, 200));
    // A total equal to the limit still passes.
    return bytes > most ? unpacked_size_refusal(bytes, most) : std::string();
}

}
