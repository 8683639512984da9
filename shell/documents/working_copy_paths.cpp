/*
 * Rewrites the folder in front of each pull placeholder in saved text so that it names this
 * session's working folder. The scan finds each placeholder prefix and walks back to the character
 * that opens its value. It replaces the run in between only when that run is a whole local folder
 * other than the current one. The file variant reads the whole file, rewrites it, and replaces it
 * atomically only when something moved.
 */
#include "shell/documents/working_copy_paths.h"

#include "core/markup/ascii.h"
#include "core/vocab/pull_placeholders.h"
#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"

#include <cstdint>

namespace shell {

namespace {

// What opens the value a path stands in: an attribute's quote or "=", a style's "(", a tag.
bool opens_value(char c)
{
    return c == '"' || c == '\'' || c == '=' || c == '(' || c == '<' || c == '>' || c == '\n' || c == '\r';
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A local folder written whole: "/...", "file:...", or a drive's "C:\..." / "C:/...".
bool is_local_folder(std::string_view folder)
{
    // The run must end in a separator because it sits directly before the placeholder; a bare name
    // is relative and stays.
    if (folder.empty() || !is_separator(folder.back()))
        return false;
    // A single "/" counts as a folder; a leading "//" does not.
    if (folder.front() == '/')
        return folder.size() < 2 || folder[1] != '/';
    if (core::starts_with_ignoring_case(folder, "file:"))
        return true;
    return folder.size() >= 3 && core::is_ascii_letter(folder[0]) && folder[1] == ':' && is_separator(folder[2]);
}

}

bool relocate_working_copies(std::string& text, std::string_view working_folder)
{
    const auto prefix = core::pull_placeholder_prefix;
    std::string here(working_folder);
    // here always ends in '/', so "/tmp/x/" matches as it is; a run ending in '\\' never equals
    // here and is rewritten.
    if (here.empty() || here.back() != '/')
        here += '/';
    std::string out;
    std::size_t copied = 0;
    // A folder never holds a placeholder: the walk back stops at the one before, so each
    // character is looked at once.
    std::size_t floor = 0;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         floor = at + prefix.size(), at = text.find(prefix, floor)) {
        std::size_t start = at;
        // For example, in src="/old/w/[pull…" the walk stops after the quote, giving folder
        // "/old/w/", which is replaced by here when it differs.
        while (start > floor && !opens_value(text[start - 1]))
            --start;
        const std::string_view folder(text.data() + start, at - start);
        if (!is_local_folder(folder) || folder == here)
            continue;
        if (out.empty())
            out.reserve(text.size());
        out.append(text, copied, start - copied);
        out += here;
        // copied points at the placeholder itself, so the placeholder and what follows are copied
        // unchanged by the next append.
        copied = at;
    }
    // A replacement always leaves copied past a non-empty folder, so 0 means nothing moved and
    // text is left untouched.
    if (copied == 0)
        return false;
    out.append(text, copied);
    text = std::move(out);
    return true;
}

std::string relocate_working_copies_in_file(const std::string& path, std::string_view working_folder)
{
    auto read = platform::files::read_regular_file(path, SIZE_MAX);
    if (read.result != platform::files::regular_file::outcome::read)
        return "\"" + path + "\" could not be read" + (read.problem.empty() ? "" : ": " + read.problem);
    auto text = std::move(read.bytes);
    if (!relocate_working_copies(text, working_folder))
        return {};
    if (auto error = platform::files::atomic_replace(path, text, 0644))
        return "\"" + path + "\": " + error.message();
    return {};
}

}
