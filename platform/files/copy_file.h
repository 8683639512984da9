#pragma once

#include <string>
#include <system_error>

namespace platform::files {

// Copies the bytes of the regular file `from` (links followed) over `to`, made or truncated
// and given the source's permissions. The error is that of the call that failed, so a full
// disk says "No space left on device" (the standard library's copy reports a short copy as
// an input/output error). A partial copy is left for the caller to remove or replace.
[[nodiscard]] std::error_code copy_regular_file(const std::string& from, const std::string& to);

}
