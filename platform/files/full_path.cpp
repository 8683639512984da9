/*
 * Turns a relative path into a normalized absolute one from the working folder and leaves other
 * paths unchanged.
 */
#include "platform/files/full_path.h"

#include <filesystem>
#include <system_error>

namespace platform::files {

std::string full_path(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}
