#pragma once

#include <string>
#include <system_error>

namespace platform::files {

// What becomes of a file already at the copy's place.
enum class existing_target {
    replace, // truncated and written over
    keep,    // left as it is: the copy fails with "File exists"
};

// Copies the bytes of the regular file `from` (links followed) over `to`, made or truncated
// and given the source's permissions. The error is that of the call that failed, so a full
// disk says "No space left on device" (the standard library's copy reports a short copy as
// an input/output error). A partial copy over an existing file is left for the caller to
// remove or replace; a partial new file (`keep`) is removed here, as it was never anyone's.
[[nodiscard]] std::error_code copy_regular_file(const std::string& from, const std::string& to,
    existing_target existing = existing_target::replace);

}
