/*
 * Replaces files so that readers see either the old content or the new one. link_target follows
 * symbolic links to the real file. replace_file then writes a temporary file beside it, sets its
 * mode, may sync it, and renames it over the target. The four public entry points only choose the
 * producer (one buffer or pieces) and whether the file and its folder are synced. Every failure
 * after the temporary file exists unlinks it.
 */
#include "platform/files/atomic_write.h"

#include "platform/files/unique_fd.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

std::error_code last_error()
{
    // A failed call that left errno at 0 is still reported, as EIO, so a failure never comes back
    // as an empty error_code.
    return {errno ? errno : EIO, std::generic_category()};
}

std::error_code write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked: the loop drops what went out and sends the rest,
        // and an EINTR interruption is retried without losing data.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}

std::error_code link_target(const std::string& path, std::string& target)
{
    constexpr int max_links = 40; // the kernel's own limit when it resolves a path
    target = path;
    // Each pass follows one link. Hops 0 to 40 let a chain of 40 links end on a non-link, and a
    // 41st link falls out of the loop to ELOOP.
    for (int hop = 0; hop <= max_links; ++hop) {
        struct stat info {};
        // A name that does not exist, such as a dangling link's target, also ends the walk: target
        // is then the last name reached, so the write creates the file where the link points.
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return {};
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return last_error();
        // A result that fills the whole buffer may have been cut short, so it is refused instead
        // of followed.
        if (static_cast<std::size_t>(n) == link.size())
            return {ENAMETOOLONG, std::generic_category()};
        link.resize(static_cast<std::size_t>(n));
        std::filesystem::path next(link);
        // A relative link is read from the link's own folder: /a/b pointing to c becomes /a/c.
        target = (next.is_absolute() ? next : std::filesystem::path(target).parent_path() / next).string();
    }
    return {ELOOP, std::generic_category()};
}

namespace {

std::error_code replace_file(const std::string& path, const std::function<std::error_code(const piece_writer&)>& produce,
    mode_t mode, const std::function<bool()>& before_rename, bool flush)
{
    std::string target;
    if (auto error = link_target(path, target))
        return error;
    auto parent = std::filesystem::path(target).parent_path();
    // A bare file name has no parent, so the folder to sync is the working folder.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();

    std::string temp = target + ".tmp-XXXXXX";
    // mkostemp fills in the XXXXXX and creates the file with mode 0600. Keeping it in the target's
    // folder keeps the rename on one file system, where it is atomic.
    unique_fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return last_error();
    auto abandon = [&](std::error_code error) {
        ::unlink(temp.c_str());
        return error;
    };
    // The mode is set on the descriptor before any byte goes in, so the content never sits under
    // mkostemp's own mode.
    if (::fchmod(fd.get(), mode) != 0)
        return abandon(last_error());
    if (auto error = produce([&fd](std::string_view piece) { return write_all(fd.get(), piece); }))
        return abandon(error);
    if (flush && ::fsync(fd.get()) != 0)
        return abandon(last_error());
    // release() hands the descriptor over so unique_fd does not close it a second time. The close
    // is checked because a failed write can first show up there.
    if (::close(fd.release()) != 0)
        return abandon(last_error());
    if (before_rename && !before_rename())
        return abandon({ECANCELED, std::generic_category()});
    // rename swaps the name in one step, so a reader opening the path gets one file or the other,
    // whole.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return abandon(last_error());
    if (!flush)
        return {};
    // The new name is in place; syncing the folder makes the rename itself survive a crash.
    // A folder that cannot be synced (some file systems refuse) does not undo the write.
    unique_fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return {};
}

}

std::error_code atomic_write(const std::string& path, std::string_view bytes, mode_t mode,
    const std::function<bool()>& before_rename)
{
    return replace_file(path, [bytes](const piece_writer& write) { return write(bytes); }, mode, before_rename, true);
}

std::error_code atomic_write_pieces(const std::string& path, mode_t mode,
    const std::function<std::error_code(const piece_writer& write)>& produce)
{
    return replace_file(path, produce, mode, {}, true);
}

std::error_code atomic_replace(const std::string& path, std::string_view bytes, mode_t mode)
{
    return replace_file(path, [bytes](const piece_writer& write) { return write(bytes); }, mode, {}, false);
}

std::error_code atomic_replace_pieces(const std::string& path, mode_t mode,
    const std::function<std::error_code(const piece_writer& write)>& produce)
{
    return replace_file(path, produce, mode, {}, false);
}

}
