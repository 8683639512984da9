/*
 * Collects a text written in pieces into a new private file in the temporary folder, then maps it
 * for reading. The constructor makes and opens the file, write appends while no failure is held,
 * and finish closes the descriptor and maps the bytes. The first failure is kept in failure_, and
 * each later step then skips.
 */
#include "core/files/spilled_text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace core::files {

namespace {

std::error_code last_error()
{
    return {errno ? errno : EIO, std::generic_category()};
}

}

spilled_text::spilled_text()
    : file_(create_private_temp_file(standard_folder_path(0), "tmp", true)),
      fd_(file_.path().empty() ? -1 : ::open(file_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW))
{
    // An empty path means the file could not be made, which errno would not describe.
    if (fd_.get() < 0)
        failure_ = file_.path().empty() ? std::make_error_code(std::errc::io_error) : last_error();
}

void spilled_text::write(std::string_view piece)
{
    while (!failure_ && !piece.empty()) {
        const ssize_t n = ::write(fd_.get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes makes no progress, so it is taken as an I/O error instead of being
        // retried forever.
        if (n <= 0) {
            failure_ = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
            return;
        }
        piece.remove_prefix(static_cast<std::size_t>(n));
        size_ += static_cast<std::size_t>(n);
    }
}

std::error_code spilled_text::finish()
{
    if (failure_)
        return failure_;
    if (::close(fd_.release()) != 0)
        return failure_ = last_error();
    // An empty text has no mapping: it reads as empty.
    if (size_ > 0 && !map_.open(file_.path()))
        return failure_ = std::make_error_code(std::errc::io_error);
    return {};
}

}
