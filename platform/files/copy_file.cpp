/*
 * Copies a regular file between two opened descriptors. kernel_copy tries copy_file_range, and
 * copy_into falls back to a read and write loop when the kernel refuses before moving anything,
 * then sets the permissions. copy_regular_file opens both ends, chooses truncation or exclusive
 * creation, and removes a partial target only when it created that target.
 */
#include "platform/files/copy_file.h"

#include "platform/files/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

std::error_code last_error() { return {errno ? errno : EIO, std::generic_category()}; }

std::error_code write_all(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return last_error();
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// The kernel's copy where the file systems allow it; false with nothing copied when they
// do not, so the plain loop takes over.
bool kernel_copy(int in, int out, std::error_code& error)
{
    for (bool first = true;; first = false) {
        // Null offsets make the kernel advance both file positions, so each call goes on where the
        // last stopped, at most 1 GiB at a time. A return of 0 means the source is used up.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t {1} << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Only a refusal on the very first call falls back: nothing has moved and both positions
        // are still at the start, so the plain loop copies from byte 0. Later errors are returned
        // as they are.
        if (first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return false;
        error = last_error();
        return true;
    }
}

// The copy into an opened target; the caller decides what a failure leaves.
std::error_code copy_into(int in, int out, mode_t mode)
{
    std::error_code error;
    if (!kernel_copy(in, out, error)) {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return last_error();
            }
            if ((error = write_all(out, buffer, static_cast<std::size_t>(n))))
                return error;
        }
    }
    if (error)
        return error;
    // The mode is set after the copy because the mode given to open is reduced by the umask, and
    // it is not applied at all to a file that already existed.
    if (::fchmod(out, mode) != 0)
        return last_error();
    return {};
}

}

std::error_code copy_regular_file(const std::string& from, const std::string& to, existing_target existing)
{
    unique_fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return last_error();
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return last_error();
    if (!S_ISREG(info.st_mode))
        return std::make_error_code(std::errc::invalid_argument);
    const bool keep = existing == existing_target::keep;
    // O_EXCL makes an existing file fail the open with EEXIST; with replace, the file is truncated
    // instead.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (keep ? O_EXCL : O_TRUNC);
    unique_fd out(::open(to.c_str(), flags, info.st_mode & 07777));
    if (out.get() < 0)
        return last_error();
    auto error = copy_into(in.get(), out.get(), info.st_mode & 07777);
    if (!error && ::close(out.release()) != 0)
        error = last_error();
    // Only a file this call created is removed. An existing target that was partly overwritten is
    // left to the caller.
    if (error && keep)
        ::unlink(to.c_str());
    return error;
}

}
