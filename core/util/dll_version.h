#pragma once

#include <cstdint>
#include <string_view>

namespace platform::library {
class library_table;
}

namespace core {

// The version record a library's "DllGetVersion" fills: 20 bytes, its size first.
struct dll_version_info {
    std::uint32_t size = sizeof(dll_version_info);
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t platform_id = 0;
};
static_assert(sizeof(dll_version_info) == 20);

// Asks the library of that name for its version through its "DllGetVersion" entry (a
// callable taking the record and answering an HRESULT): true when it answered success.
// False when there is no such library or it has no such entry.
bool get_dll_version(const platform::library::library_table& libraries, std::string_view name, dll_version_info& version);

// The common-controls version the program is written against (6.00): our control layer
// stands for that library.
int get_comctl32_version();

}
