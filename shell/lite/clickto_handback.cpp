/*
 * Reads the text a child run hands back after customizing a click-to page, and decides which
 * listed pictures are copies the child made. A picture counts as a child copy only when its number
 * line reads 0 and its path lies exactly two levels under the temporary folder, in a folder named
 * with picture_copies_prefix. The paths are compared component by component rather than as
 * strings, and any path with an empty, "." or ".." component is never counted as a copy.
 */
#include "shell/lite/clickto_handback.h"

#include "imagemap/areas.h"

namespace shell {

namespace {

// The path's components after the leading "/"; false for a relative path or one with an
// empty, "." or ".." component.
bool plain_components(std::string_view path, std::vector<std::string_view>& parts)
{
    // For example, "/tmp/x" gives {"tmp", "x"}. "/" gives no parts and is accepted, while "a/b"
    // and "/a//b" are refused.
    if (!path.starts_with('/'))
        return false;
    path.remove_prefix(1);
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        parts.push_back(part);
        // A trailing slash ends the loop without an empty part, so "/tmp/" passes here; the caller
        // checks that case for file paths.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return true;
}

}

bool is_child_picture_copy(std::string_view path, std::string_view temporary_folder)
{
    // Trailing slashes on the folder are dropped but a lone "/" is kept, so "/tmp//" compares as
    // "/tmp".
    while (temporary_folder.size() > 1 && temporary_folder.ends_with('/'))
        temporary_folder.remove_suffix(1);
    std::vector<std::string_view> folder;
    std::vector<std::string_view> file;
    if (path.ends_with('/') || !plain_components(temporary_folder, folder) || !plain_components(path, file))
        return false;
    // The path needs exactly two more parts than the folder, a copies folder and a file. For
    // example, folder "/tmp" and path "/tmp/talverin-pictures-ab12/p.gif" give 1 + 2 = 3 parts.
    if (file.size() != folder.size() + 2)
        return false;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (file[i] != folder[i])
            return false;
    }
    const auto copies = file[folder.size()];
    // The prefix alone is not enough; the folder name needs an ending after it.
    return copies.starts_with(picture_copies_prefix) && copies.size() > picture_copies_prefix.size();
}

std::vector<handed_back_picture> read_clickto_handback(std::string_view text, std::string_view temporary_folder)
{
    std::vector<std::string_view> lines;
    // A final line without LF still counts, and a text ending in LF adds no empty line.
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::vector<handed_back_picture> pictures;
    // The lines are taken in pairs, so five lines give two pictures and the fifth is dropped.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        handed_back_picture picture {std::string(lines[i]), imagemap::read_coord(lines[i + 1])};
        // Only a picture whose number line reads 0 can be a child copy; any other value is never
        // deleted.
        picture.child_copy = picture.pulled == 0 && is_child_picture_copy(picture.path, temporary_folder);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

}
