/*
 * Gives each file copied into one package folder a unique member name. Two lookups drive it:
 * `taken_` holds every name in use, folded to lower case, and starts with the command file's name;
 * `placed_` maps a source path to the name it got, so a file placed twice keeps its first name.
 * `place_file` names bodies, attachments and pull files: it strips line breaks, shortens overlong
 * names, and appends a rising hex counter until the name is free. `place_local_list` cleans a
 * list's name to the list rule and numbers it per cleaned name. `utf8_prefix` cuts text without
 * splitting a UTF-8 character.
 */
#include "broadcast/package/package_names.h"

#include "broadcast/package/package_error.h"
#include "core/files/file_path.h"
#include "core/util/strings.h"

#include <algorithm>

namespace broadcast {

namespace {

// A name and its extension together longer than this are shortened.
constexpr std::size_t long_name_limit = 98;
// The bytes kept of a shortened name leave room for four hex digits, a dot and a three-letter
// extension: 90 + 4 + 1 + 3 = 98, the limit above.
constexpr std::size_t kept_long_name = 90;
constexpr std::size_t list_name_limit = 43;
// Caps the numbering search in place_local_list, so a name that can never become free ends in
// package_error.
constexpr int max_list_tries = 1000;

// Only ASCII letters are lowered and other bytes stay as they are, so "É.txt" and "é.txt" are two
// different names.
std::string folded(std::string_view name)
{
    std::string result(name);
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return result;
}

std::string without_line_breaks(std::string_view text)
{
    std::string result;
    for (char c : text) {
        if (c != '\r' && c != '\n')
            result += c;
    }
    return result;
}

struct name_parts {
    std::string base;
    std::string extension; // without its dot
};

name_parts split_name(const std::string& name)
{
    auto dot = name.rfind('.');
    // A leading dot, as in ".profile", belongs to the base, so such a name has no extension.
    if (dot == std::string::npos || dot == 0)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string join_name(std::string_view base, std::string_view extension)
{
    return extension.empty() ? std::string(base) : std::string(base) + "." + std::string(extension);
}

// The list rule: the last 43 characters of the name, each one other than an ASCII letter,
// digit, "-", "_" or "." written as one "_" (a character of several UTF-8 bytes too).
std::string clean_list_name(std::string_view name)
{
    const auto starts_character = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t start = name.size();
    // Walks back one byte at a time and counts only lead bytes, so `start` stops on the first byte
    // of the 43rd character from the end, or at 0.
    for (std::size_t characters = 0; start > 0 && characters < list_name_limit;) {
        --start;
        if (starts_character(name[start]))
            ++characters;
    }
    // For example, "Müller list.csv" becomes "M_ller_list.csv": the lead byte of "ü" gives "_",
    // its continuation byte is dropped, and the space gives "_".
    std::string result;
    for (char c : name.substr(start)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.';
        if (kept)
            result += c;
        else if (starts_character(c))
            result += '_';
    }
    return result;
}

}

std::string_view utf8_prefix(std::string_view text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    // Backs off continuation bytes until the cut lies before a lead byte. For example, "aé" (61 C3
    // A9) cut to 2 has A9 at index 2, so size drops to 1 and the result is "a".
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

package_names::package_names()
{
    // Reserving the command file's name here means no member can ever be given it.
    taken_.insert(std::string(command_file_name));
}

bool package_names::taken(const std::string& name) const
{
    return taken_.count(folded(name)) != 0;
}

void package_names::take(const std::string& source, const std::string& name)
{
    taken_.insert(folded(name));
    placed_.emplace(source, name);
}

std::string package_names::place_file(const std::string& source, std::string_view field, bool keep_name)
{
    // A repeat source returns its first name, whatever `field` or `keep_name` it comes with this
    // time.
    if (auto known = placed_.find(source); known != placed_.end())
        return known->second;
    auto name = without_line_breaks(core::file_path(source).file_name());
    if (name.empty() || name == "." || name == "..")
        throw package_error("The " + std::string(field) + " \"" + source + "\" names no file");
    auto parts = split_name(name);
    // For example, a 95-byte name with the extension "html" gives 95 + 4 = 99, which is over 98.
    // It becomes the name's first 90 bytes plus "0001.htm", 98 bytes in all. A name with no
    // extension gets ".ext".
    if (name.size() + parts.extension.size() > long_name_limit) {
        auto extension = parts.extension.empty() ? std::string("ext") : parts.extension.substr(0, 3);
        name = core::format_string("%s%04X.%s", std::string(utf8_prefix(name, kept_long_name)).c_str(),
            ++rename_counter_, extension.c_str());
        parts = split_name(name);
    }
    // The bodies link a pull file by its name: renamed, it would be another file to them (the
    // command file itself, for one named "command.txt").
    if (keep_name && taken(name))
        throw package_error("The " + std::string(field) + " \"" + source + "\" has the name of another file of the "
            + "broadcast, and the message links it by that name");
    // With "report.pdf" taken and the counter at 1, this tries "report0002.pdf". The counter is
    // shared with the shortening above and never resets, so the numbers rise across the whole
    // package.
    while (taken(name))
        name = join_name(parts.base + core::format_string("%04X", ++rename_counter_), parts.extension);
    take(source, name);
    return name;
}

std::string package_names::place_local_list(const std::string& source)
{
    if (auto known = placed_.find(source); known != placed_.end())
        return known->second;
    auto original = without_line_breaks(core::file_path(source).file_name());
    if (original.empty() || original == "." || original == "..")
        throw package_error("The local list \"" + source + "\" names no file");
    auto name = clean_list_name(original);
    if (list_counts_.count(name) || taken(name)) {
        auto parts = split_name(original);
        // The count belongs to the cleaned name. A second "a b.csv" tries "a b1.csv", which cleans
        // to "a_b1.csv", and a third one carries on from 2.
        int& count = list_counts_[name];
        // A long extension can push the number out of the kept 43 bytes: the search is bounded.
        for (int tries = 0;; ++tries) {
            if (tries == max_list_tries)
                throw package_error("The local list \"" + source + "\" gets no free name in the package");
            name = clean_list_name(join_name(parts.base + std::to_string(++count), parts.extension));
            if (!taken(name))
                break;
        }
    } else {
        // Recording the first use at 0 makes the next list that cleans to the same name start
        // numbering at 1.
        list_counts_[name] = 0;
    }
    take(source, name);
    return name;
}

}
