// Any bytes as a click-to hand-back file: every pair read is a path line and a number line of
// the input, and a path marked for deletion names a file right inside a copies folder right
// under the temporary folder, with no "." or ".." on the way.
#include "shell/lite/clickto_handback.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view temporary_folder = "/tmp/run";

bool confined(std::string_view path)
{
    const std::string folder = std::string(temporary_folder) + "/" + std::string(shell::picture_copies_prefix);
    if (!path.starts_with(folder))
        return false;
    const auto rest = path.substr(folder.size());
    const auto slash = rest.find('/');
    if (slash == 0 || slash == std::string_view::npos)
        return false;
    const auto file = rest.substr(slash + 1);
    return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto pictures = shell::read_clickto_handback(text, temporary_folder);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (pictures.size() * 2 > lines + 1)
        std::abort();
    for (const auto& picture : pictures) {
        if (picture.path.size() > size || picture.path.find('\n') != std::string::npos)
            std::abort();
        if (picture.child_copy && (picture.pulled != 0 || !confined(picture.path)))
            std::abort();
    }
    return 0;
}
