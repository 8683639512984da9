/*
 * Turns a document's base path into the paths of its pieces: the body files in the companion
 * folder's Message_Files, and the body-parts file and manifest in the dictionaries folder under
 * the base path's flat name. document_base_path makes the base path that every other function
 * takes, and document_base_from_part_path reverses the body-file case by searching the same three
 * names. flat_document_name is the only function that shortens names, and both dictionaries-folder
 * paths depend on it succeeding. ensure_anchor leaves any existing entry alone and only creates a
 * missing page.
 */
#include "shell/documents/document_layout.h"

#include "core/files/file_path.h"
#include "platform/files/atomic_write.h"
#include "objects/shell_text.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace shell {

namespace {

// The index is the body kind: 0 for the HTML body, 1 for the HTML-lite body and 2 for the text
// body.
constexpr std::array<std::string_view, 3> part_names {"Message_Body.htm", "Message_Body-AOL.htm", "Message_Body.txt"};
// The longest name the document derives from its flat name: the staged manifest, and the
// temporary file an atomic write of it would use.
constexpr std::string_view longest_suffix = ".objects.new.tmp-XXXXXX";

bool written_on_windows(std::string_view path)
{
    // A backslash anywhere, or a letter followed by a colon at the start (as in "C:x"), marks the
    // path as written on Windows.
    return path.find('\\') != std::string_view::npos
        || (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
}

}

std::string_view message_part_name(int kind)
{
    // A kind outside 0 to 2 gives an empty view and does not index past the array.
    return kind >= 0 && kind < 3 ? part_names[static_cast<std::size_t>(kind)] : std::string_view();
}

std::string document_base_path(std::string_view file, std::string_view current_folder)
{
    if (file.empty())
        return {};
    if (written_on_windows(file))
        return remove_extension(file);
    std::filesystem::path path(file);
    if (path.is_relative())
        path = std::filesystem::path(current_folder) / path;
    auto normal = path.lexically_normal().string();
    // Normalising keeps a trailing separator, as in "/a/b/". Removing it lets remove_extension act
    // on the last real component, and the size check keeps a bare "/".
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return remove_extension(normal);
}

std::string companion_folder(std::string_view base) { return std::string(base) + "_files"; }

std::string message_files_folder(std::string_view base)
{
    return join_path(companion_folder(base), "Message_Files");
}

std::optional<std::string> flat_document_name(std::string_view base)
{
    auto name = core::encode_path_as_name(base);
    if (name.empty())
        return std::nullopt;
    // The limit leaves room for the 23 characters of longest_suffix. If the limit were 255, names
    // up to 232 characters would be kept whole.
    constexpr std::size_t longest = core::max_file_name_length - longest_suffix.size();
    if (name.size() <= longest)
        return name;
    // Too long to be a file name: the start kept, the rest replaced by a hash of the whole
    // path (FNV-1a), so that two long paths that share their start still differ.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : base) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    char digits[17];
    // The hash is zero-padded to exactly 16 hex digits, and the 17-byte buffer also holds the
    // terminator.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    // Cutting to 17 below the limit leaves room for "~" and the 16 digits, so the result is
    // exactly `longest` long.
    name.resize(longest - 17);
    return name + "~" + digits;
}

std::string message_part_path(std::string_view base, int kind, std::string_view dictionaries)
{
    if (kind >= 0 && kind < 3)
        return join_path(message_files_folder(base), message_part_name(kind));
    if (kind != 3)
        return {};
    auto flat = flat_document_name(base);
    // Kind 3 is the body-parts file. A base with no flat name gets an empty path.
    return flat ? join_path(dictionaries, *flat + ".dndtf") : std::string();
}

std::string manifest_path(std::string_view base, std::string_view dictionaries)
{
    auto flat = flat_document_name(base);
    return flat ? join_path(dictionaries, *flat + ".objects") : std::string();
}

std::string document_base_from_part_path(std::string_view path)
{
    for (char separator : {'\\', '/'}) {
        for (auto name : part_names) {
            std::string needle;
            needle += separator;
            needle += "Message_Files";
            needle += separator;
            needle += name;
            auto at = path.find(needle);
            constexpr std::size_t files_suffix = 6; // "_files"
            // The 6 characters before the match are taken as "_files" and cut off. For
            // "/d/x_files/Message_Files/Message_Body.txt", the match is at 10 and the result is
            // "/d/x". The check on `at` keeps the subtraction from wrapping.
            if (at != std::string_view::npos && at >= files_suffix)
                return std::string(path.substr(0, at - files_suffix));
        }
    }
    return {};
}

std::optional<document_files> document_files_for(std::string_view base, std::string_view anchor_extension,
    std::string_view dictionaries)
{
    auto flat = flat_document_name(base);
    if (!flat)
        return std::nullopt;
    return document_files {std::string(base) + std::string(anchor_extension), companion_folder(base),
        join_path(dictionaries, *flat + ".dndtf"), join_path(dictionaries, *flat + ".objects")};
}

bool ensure_anchor(const std::string& anchor)
{
    struct stat info {};
    // lstat does not follow links, so an existing entry of any kind, including a link, counts as
    // the anchor and is never overwritten.
    if (::lstat(anchor.c_str(), &info) == 0)
        return true;
    // The result is true only when atomic_write reports no error.
    return !platform::files::atomic_write(anchor, anchor_placeholder, 0644);
}

}
