/*
 * Decides whether a path may be opened as a page: stat sorts out missing, folder and non-regular
 * entries, then one read of up to 64 KiB is judged by looks_binary.
 */
#include "shell/documents/open_refusal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

// How much of a file the binary test reads.
constexpr std::size_t head_size = 64 * 1024;

}

bool looks_binary(std::string_view head)
{
    // A UTF-16 byte-order mark in either order means text, though UTF-16 text holds many NUL
    // bytes.
    if (head.size() >= 2
        && ((head[0] == '\xff' && head[1] == '\xfe') || (head[0] == '\xfe' && head[1] == '\xff')))
        return false;
    std::size_t controls = 0;
    for (char c : head) {
        if (c == '\0')
            return true;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\x1b')
            ++controls;
    }
    // Binary when more than one byte in ten is a counted control. Example: 11 of 100 gives 110 >
    // 100. An empty head gives 0 > 0, so an empty file may be tried.
    return controls * 10 > head.size();
}

std::string open_refusal(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "there is no such file" : "it cannot be read: " + std::string(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return "it is a folder";
    if (!S_ISREG(info.st_mode))
        return "it is not a file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "it cannot be read: " + std::string(std::strerror(errno));
    std::string head(head_size, '\0');
    const auto got = ::read(fd, head.data(), head.size());
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (got < 0)
        return "it cannot be read: " + std::string(std::strerror(error));
    head.resize(static_cast<std::size_t>(got));
    return looks_binary(head) ? "it is not a page: binary content" : std::string();
}

}
