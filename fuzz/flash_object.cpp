// Any text as a Flash object's inner HTML through the param reader: the params built from
// what was read, for a movie that travels with the message, read back to the same values.
#include "editing/dialogs/flash_dialogs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view inner(reinterpret_cast<const char*>(data), size);
    const auto read = editing::read_flash_params(inner);
    const auto written = editing::build_flash_params(read, read.movie + std::string(editing::flash_download_suffix));
    const auto again = editing::read_flash_params(written);
    if (!(again == read)) {
        std::fprintf(stderr, "flash_object: the params read back differently\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
