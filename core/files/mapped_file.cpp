/*
 * Maps a whole regular file read-only with mmap and owns the mapping, unmapping it on close,
 * reopen, move assignment or destruction; a move hands the mapping over and leaves the source
 * empty.
 */
#include "core/files/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace core::files {

mapped_file::~mapped_file() { close(); }

mapped_file::mapped_file(mapped_file&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

mapped_file& mapped_file::operator=(mapped_file&& other) noexcept
{
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool mapped_file::open(const std::string& path)
{
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    void* view = MAP_FAILED;
    // An empty file is refused here, since mmap cannot map zero bytes; a failed fstat leaves view
    // at MAP_FAILED.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        view = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return false;
    data_ = static_cast<const char*>(view);
    size_ = static_cast<std::size_t>(status.st_size);
    return true;
}

void mapped_file::release_before(std::size_t offset)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Only whole pages are released: with 4096-byte pages, an offset of 10000 releases 8192 bytes,
    // and an offset past the end is clamped to size_.
    const auto length = std::min(offset, size_) / page * page;
    // Advice only: pages the system keeps cost memory, never correctness.
    if (data_ != nullptr && length > 0)
        (void)::madvise(const_cast<char*>(data_), length, MADV_DONTNEED);
}

void mapped_file::close()
{
    if (data_ != nullptr)
        ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}
