#pragma once

#include <string>

namespace platform::files {

// The path a relative one names from the working folder, "." and ".." taken out; an absolute
// or empty path, or one the working folder cannot complete, comes back as it is. Documents,
// recent files and file choosers hold full paths, so a file named by a relative path is the
// same file wherever it is looked at later.
std::string full_path(const std::string& path);

}
