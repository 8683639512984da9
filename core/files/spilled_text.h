#pragma once

#include "core/files/file_path.h"
#include "core/files/mapped_file.h"
#include "platform/files/unique_fd.h"

#include <cstddef>
#include <string_view>
#include <system_error>

namespace core::files {

// A text as large as a message, written out in pieces to a new private file in the temporary
// folder and read back through a mapping, so that it is never held in memory whole: a reader
// gives back the pages it has passed. The file goes with the object.
class spilled_text {
public:
    spilled_text();
    spilled_text(const spilled_text&) = delete;
    spilled_text& operator=(const spilled_text&) = delete;

    // Appends the piece; after a failure nothing more is written and finish() reports it.
    void write(std::string_view piece);
    // Maps what was written; the first failure (making the file, writing or mapping it).
    [[nodiscard]] std::error_code finish();
    // The text written, once finish() has succeeded.
    std::string_view text() const { return {map_.bytes().data(), map_.bytes().size()}; }
    std::size_t size() const { return size_; }
    // Gives back the memory of the text before `offset` (it stays readable).
    void release_before(std::size_t offset) { map_.release_before(offset); }

private:
    file_path file_;
    platform::files::unique_fd fd_;
    std::error_code failure_;
    std::size_t size_ = 0;
    mapped_file map_;
};

}
