/*
 * Helpers for a whole tree or a pair of paths, each giving failure as a text that names the path
 * (empty on success) or as false, never by throwing. Flushing uses one fsync per path, or one
 * syncfs for the whole file system under a root, and on_same_file_system tells whether one such
 * flush covers two paths. Permission repair reads the umask from /proc without changing it and
 * applies the resulting modes in a recursive walk that leaves links alone. Tree copying walks the
 * source once, recreating links as links and copying regular files one at a time.
 */
#include "core/files/file_tree.h"

#include "platform/files/copy_file.h"
#include "platform/files/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace fs = std::filesystem;

std::string sync_path(const std::string& path)
{
    // O_NOFOLLOW makes a link fail to open instead of flushing its target; a read-only descriptor
    // is enough for fsync.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "\"" + path + "\": " + std::strerror(errno);
    int result = ::fsync(fd);
    // errno is kept before close, which may overwrite it.
    int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; that is no failure of the data.
    if (result != 0 && error != EINVAL && error != EROFS)
        return "\"" + path + "\": " + std::strerror(error);
    return {};
}

std::string sync_tree(const std::string& root)
{
    // One flush of the tree's file system writes every file and folder of the tree (and
    // whatever else is pending there), far cheaper than a flush per file.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return "\"" + root + "\": " + std::strerror(errno);
    // syncfs flushes the whole file system that holds root, so the result covers every file below
    // it; O_DIRECTORY above refuses a root that is not a folder.
    int result = ::syncfs(fd);
    int error = errno;
    ::close(fd);
    if (result != 0)
        return "\"" + root + "\": " + std::strerror(error);
    return {};
}

bool on_same_file_system(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    // stat follows links, so a link counts as lying on the file system of its target; equal st_dev
    // means the same device.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

mode_t new_folder_mode()
{
    constexpr mode_t fallback = 0755;
    // The Umask line of /proc/self/status shows the mask without calling umask(), which can only
    // read it by setting it; "e" asks for close-on-exec.
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return fallback;
    char line[256];
    unsigned mask = 0;
    bool found = false;
    // Lines that do not start with "Umask:" fail the scan and the loop goes on. For example, a
    // mask of 022 gives 0777 & ~022 = 0755.
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    return found ? static_cast<mode_t>(0777 & ~mask) : fallback;
}

std::string give_user_modes(const std::string& root, mode_t root_mode)
{
    const mode_t folder_mode = new_folder_mode();
    // Files lose the execute bits: with a folder mode of 0755, files get 0644.
    const mode_t file_mode = folder_mode & 0666;
    const auto give = [](const std::string& path, mode_t mode) {
        return ::chmod(path.c_str(), mode) == 0 ? std::string {}
                                                : "cannot set the permissions of \"" + path + "\": " + std::strerror(errno);
    };
    std::string first_problem = give(root, root_mode);
    std::error_code ec;
    // The walk does not descend into linked folders, and the type test below skips links, sockets
    // and other special files.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (ec)
            break;
        if (type == std::filesystem::file_type::directory || type == std::filesystem::file_type::regular) {
            auto problem = give(it->path().string(), type == std::filesystem::file_type::directory ? folder_mode : file_mode);
            // Only the first chmod failure is kept; the walk goes on so the rest of the tree still
            // gets its modes.
            if (first_problem.empty())
                first_problem = std::move(problem);
        }
    }
    // A walk error is reported only when no chmod failed before it.
    if (ec && first_problem.empty())
        first_problem = "cannot read the folder \"" + root + "\": " + ec.message();
    return first_problem;
}

namespace {

// Reads exactly `size` bytes; false on an error or an early end.
bool read_exactly(int fd, char* buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        // A read cut short by a signal is retried; end of file (zero) or any other error gives
        // false, because the caller needs the full count.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

}

bool same_file_bytes(const std::string& a, const std::string& b)
{
    const auto open_read = [](const std::string& path) {
        // O_NONBLOCK stops the open of a FIFO from waiting for a writer; the S_ISREG test below
        // then rejects it.
        return platform::files::unique_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    };
    const auto first = open_read(a);
    const auto second = open_read(b);
    struct stat first_info {}, second_info {};
    if (first.get() < 0 || second.get() < 0 || ::fstat(first.get(), &first_info) != 0
        || ::fstat(second.get(), &second_info) != 0
        || !S_ISREG(first_info.st_mode) || !S_ISREG(second_info.st_mode) || first_info.st_size != second_info.st_size)
        return false;
    // The same device and inode means the same file (for example a hard link), so it is equal
    // without being read.
    if (first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino)
        return true;
    // The sizes are known: each file is read in as few calls as its size allows.
    constexpr std::size_t chunk = 256 * 1024;
    // Example: two 600 KiB files are compared in parts of 256, 256 and 88 KiB; two empty files
    // skip the loop and count as equal.
    auto remaining = static_cast<std::size_t>(first_info.st_size);
    std::vector<char> left(std::min(chunk, remaining)), right(left.size());
    while (remaining > 0) {
        const std::size_t part = std::min(chunk, remaining);
        if (!read_exactly(first.get(), left.data(), part) || !read_exactly(second.get(), right.data(), part)
            || std::memcmp(left.data(), right.data(), part) != 0)
            return false;
        remaining -= part;
    }
    return true;
}

std::string copy_tree(const std::string& source, const std::string& target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec)
        return "\"" + target + "\": " + ec.message();
    fs::recursive_directory_iterator walk(source, ec);
    if (ec)
        return "copying \"" + source + "\" to \"" + target + "\": " + ec.message();
    // Each file by our own copy, so a full disk is named as such.
    for (; walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
        if (ec)
            return "copying \"" + source + "\" to \"" + target + "\": " + ec.message();
        // lexically_relative gives the entry's path below source, which is then rebuilt under
        // target.
        const auto to = fs::path(target) / walk->path().lexically_relative(source);
        const auto status = walk->symlink_status(ec);
        // symlink_status does not follow links, so a link is copied as a link and its target is
        // never entered.
        if (!ec && fs::is_symlink(status))
            fs::copy_symlink(walk->path(), to, ec);
        else if (!ec && fs::is_directory(status))
            fs::create_directory(to, ec);
        else if (!ec && fs::is_regular_file(status))
            ec = platform::files::copy_regular_file(walk->path().string(), to.string());
        else if (!ec)
            return "\"" + walk->path().string() + "\" is not a file, folder or link";
        if (ec)
            return "\"" + to.string() + "\": " + ec.message();
    }
    return {};
}

}
