/*
 * Puts the files of message objects into a message's object folder and keeps their records in
 * step. place_object_file does the placing. A record with no source only learns its folder, and a
 * pulled record keeps its address and takes its stored name as title. A local file gets a
 * pull-placeholder name in the folder, numbered when another file holds that name, and is copied
 * or moved there. The update functions change a copy of a record and assign it back only after
 * every step has succeeded, so a thrown object_file_error leaves the caller's record as it was.
 */
#include "conversion/objects/object_files.h"

#include "core/files/file_path.h"
#include "core/files/file_tree.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/html_tag.h"
#include "core/url/file_url.h"
#include "core/url/url_text.h"
#include "core/util/strings.h"
#include "core/vocab/pull_placeholders.h"
#include "objects/object_file_name.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace conversion {

namespace {

// The record's address serves only to name a file whose name is empty; the update functions pass
// the caller's record rather than their working copy, so that name stays the same across copies.
std::uintptr_t identity_of(const void* record)
{
    return reinterpret_cast<std::uintptr_t>(record);
}

bool same_file(const std::string& a, const std::string& b)
{
    // The same device and inode mean two spellings or links of one file; false when either path
    // cannot be stat'ed.
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

bool exists(const std::string& path)
{
    struct stat info {};
    // lstat is used, so a dangling symbolic link still counts as a taken name.
    return ::lstat(path.c_str(), &info) == 0;
}

// A source as a local path: a file URL as its path, a bare name as a file in the folder.
std::string local_source(const std::string& source, const std::string& folder)
{
    if (core::starts_with_ignoring_case(source, "file:"))
        return core::FileUrlToPath(core::DecodeUrlEscapes(source));
    if (!folder.empty() && !source.empty() && source.find_first_of("/\\:") == std::string::npos)
        return core::path_combine(folder, source);
    return source;
}

// "name_2.ext" for the second object of a name.
std::string numbered_name(const std::string& name, int number)
{
    auto dot = name.rfind('.');
    // A name with no dot, or whose only dot leads it, gets the number at the end: ".profile"
    // becomes ".profile_2".
    if (dot == std::string::npos || dot == 0)
        dot = name.size();
    return name.substr(0, dot) + "_" + std::to_string(number) + name.substr(dot);
}

void copy_verified(const std::string& source, const std::string& target)
{
    struct stat from {};
    struct stat to {};
    // A copy counts only when copy_to succeeds and both files stat to the same size; otherwise
    // whatever reached the target is removed before the throw.
    bool copied = core::file_path(source).copy_to(target, false) && ::stat(source.c_str(), &from) == 0
        && ::stat(target.c_str(), &to) == 0 && from.st_size == to.st_size;
    if (!copied) {
        ::unlink(target.c_str());
        throw object_file_error("Cannot copy the object's file " + source + " to " + target);
    }
}

// A file the caller is done with is moved in rather than copied where the folder is on the
// same file system.
enum class placing { copy, move };

void move_verified(const std::string& source, const std::string& target)
{
    // rename is tried first; only a cross-device failure (EXDEV) falls back to copying, and then
    // the source is left where it was.
    if (::rename(source.c_str(), target.c_str()) == 0)
        return;
    if (errno != EXDEV)
        throw object_file_error("Cannot move the object's file " + source + " to " + target + ": " + std::strerror(errno));
    copy_verified(source, target);
}

std::string place_object_file(shell::object_record& record, const std::string& folder, std::uintptr_t identity,
    placing how = placing::copy)
{
    // With no source there is nothing to place: only the folder is recorded and an empty path is
    // returned.
    if (record.source.empty()) {
        record.copy_folder = folder;
        return {};
    }
    auto name = stored_object_name(record.source, identity);
    // A pulled object is not copied: its address is returned as it stands and only its title
    // changes.
    if (record.pulled != 0) {
        record.title = name;
        record.copy_folder = folder;
        return record.source.str();
    }
    const auto source = local_source(record.source.str(), "");
    auto chosen = name;
    auto target = core::path_combine(folder, core::make_pull_placeholder(chosen));
    // A name held by a different file moves on to name_2, name_3 and so on, each wrapped in a pull
    // placeholder. A target that already is the source file ends the search, and that file is
    // reused without copying.
    for (int number = 2; exists(target) && !same_file(target, source); ++number) {
        chosen = numbered_name(name, number);
        target = core::path_combine(folder, core::make_pull_placeholder(chosen));
    }
    // An address that travels with the message is fetched into its place later, by the
    // download the editor starts; a local file is moved or copied now.
    std::string address_path;
    if (!core::GetUrlPath(record.source, address_path) && !same_file(target, source)) {
        if (how == placing::move)
            move_verified(source, target);
        else
            copy_verified(source, target);
    }
    // The record changes only after the file is in place, so a failed copy or move leaves it as it
    // was; the returned path is the new source.
    record.title = chosen;
    record.copy_folder = folder;
    record.source = target;
    return target;
}

// The update rule shared by every object: a new source, or a pulled object that now
// travels, takes the source (and is placed unless it stays pulled); the flag always follows.
void update_object(shell::object_record& record, const std::string& source, std::int32_t pulled,
    const std::string& folder, std::uintptr_t identity)
{
    const auto local = local_source(source, folder);
    // When the source is the same and the object is not turning from pulled to travelling, only
    // the flag changes and nothing is placed; this includes a travelling object becoming pulled.
    if (local == record.source && !(record.pulled != 0 && pulled == 0)) {
        record.pulled = pulled;
        return;
    }
    // The file the object already has, chosen again, keeps its copy and its name.
    if (pulled == 0 && record.pulled == 0 && !record.title.empty() && stored_object_name(local, identity) == record.title
        && core::same_file_bytes(local, record.source.str()))
        return;
    auto updated = record;
    shell::init_object_record(updated, local, pulled);
    updated.copy_folder = folder;
    // A pulled object, or any object when no folder is given, only takes the new source and is not
    // placed.
    if (pulled == 0 && !folder.empty())
        place_object_file(updated, folder, identity);
    record = std::move(updated);
}

void update_picture(shell::picture_record& record, const std::string& source, const std::string& text,
    std::int32_t pulled, const std::string& folder, std::uintptr_t identity)
{
    auto updated = record;
    update_object(updated, source, pulled, folder, identity);
    // The alternate text is set even when the source is unchanged.
    updated.alternate_text = text;
    record = std::move(updated);
}

}

std::string stored_object_name(std::string_view source, std::uintptr_t identity)
{
    auto cut = source.find_last_of("/\\");
    std::string name(cut == std::string_view::npos ? source : source.substr(cut + 1));
    if (core::starts_with_ignoring_case(name, core::pull_placeholder_prefix) && name.ends_with(']'))
        name = name.substr(core::pull_placeholder_prefix.size(), name.size() - core::pull_placeholder_prefix.size() - 1);
    for (auto& c : name) {
        // The '\0' test is needed because strchr finds the string's terminator for a NUL byte.
        // Example: "my pic#1.png" becomes "my_pic_1.png" before object_file_name.
        if (std::strchr(" &%#^{}`][", c) != nullptr && c != '\0')
            c = '_';
    }
    if (name.empty())
        return core::format_string("untitled%lX", static_cast<unsigned long>(identity));
    return shell::object_file_name(name);
}

std::string copy_object_file(shell::object_record& record, const std::string& folder)
{
    return place_object_file(record, folder, identity_of(&record));
}

std::string take_object_file(shell::object_record& record, const std::string& folder)
{
    return place_object_file(record, folder, identity_of(&record), placing::move);
}

void move_object_file(shell::pullfile_record& record, const std::string& folder)
{
    // The file is copied into the new folder, and the old one is deleted only when the new source
    // exists and is a different file. A pulled file keeps its address, so nothing is deleted; the
    // picture's old file is never removed, and a failed delete is only traced.
    const auto earlier = local_source(record.file.source.str(), "");
    auto moved = record;
    place_object_file(moved.file, folder, identity_of(&record.file));
    if (moved.picture.pulled == 0 && !moved.picture.source.empty())
        place_object_file(moved.picture, folder, identity_of(&record.picture));
    record = std::move(moved);
    // Only a file that now has a verified copy elsewhere goes.
    const auto now = record.file.source.str();
    if (!earlier.empty() && now != earlier && exists(now) && !same_file(now, earlier) && ::unlink(earlier.c_str()) != 0)
        TRACE_LOG("move_object_file() -- %s kept: %s\n", earlier.c_str(), std::strerror(errno));
}

void set_object_file(shell::object_record& record, const std::string& path)
{
    // Only the source and title change; no file is touched and the pulled flag stays.
    record.source = path;
    record.title = std::string(core::trim_view(core::GetLinkFileName(path)));
}

void reset_object_record(shell::pullfile_record& record)
{
    // Only the picture is replaced with a fresh record; the file part stays.
    record.picture = shell::construct_picture_record();
}

void update_picture_record(shell::picture_record& record, const std::string& source, const std::string& text,
    std::int32_t pulled, const std::string& folder)
{
    update_picture(record, source, text, pulled, folder, identity_of(&record));
}

void update_flash_record(shell::flash_record& record, const std::string& source, std::int32_t pulled,
    const std::string& folder)
{
    update_object(record, source, pulled, folder, identity_of(&record));
}

void update_pullfile_record(shell::pullfile_record& record, const std::string& picture_source,
    const std::string& picture_text, std::int32_t picture_pulled)
{
    // The picture goes into the folder where the pull file was last placed, its copy_folder.
    update_picture(record.picture, picture_source, picture_text, picture_pulled, record.file.copy_folder.str(),
        identity_of(&record.picture));
}

void update_clickto_record(shell::pullfile_record& record, const std::string& source, std::int32_t pulled,
    const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
    std::int32_t show_size, const std::string& folder)
{
    auto updated = record;
    // File and picture are changed on one copy, so if placing the picture throws, the record keeps
    // neither change.
    update_object(updated.file, source, pulled, folder, identity_of(&record.file));
    update_picture(updated.picture, picture_source, picture_text, picture_pulled, folder, identity_of(&record.picture));
    updated.show_size = show_size;
    record = std::move(updated);
}

void change_clickto_object(shell::clickto_record& record, int number, const std::string& target,
    const std::string& picture_source, const std::string& picture_text, std::int32_t picture_pulled,
    const std::string& folder, const clickto_page_maker& write_page)
{
    const std::string trimmed(core::trim_view(target));
    auto updated = record;
    // An unchanged trimmed target keeps the existing page; only a new target writes a page through
    // write_page and places it as a travelling file.
    if (trimmed != record.target) {
        const auto page = write_page(trimmed, number);
        // The page just written is only the source of the folder's copy.
        struct page_remover {
            const std::string& page;
            const shell::shared_text& placed;
            // The destructor runs when the if block ends, after place_object_file. The source is
            // compared as text, so the page is kept only when the record's source is still exactly
            // its path.
            ~page_remover()
            {
                if (placed != page)
                    ::unlink(page.c_str());
            }
        } remover {page, updated.file.source};
        updated.target = trimmed;
        shell::init_object_record(updated.file, page, 0);
        place_object_file(updated.file, folder, identity_of(&record.file));
    }
    // The picture is updated whether or not the target changed, and the record is replaced only
    // after both steps succeed.
    update_picture(updated.picture, picture_source, picture_text, picture_pulled, folder, identity_of(&record.picture));
    record = std::move(updated);
}

}
