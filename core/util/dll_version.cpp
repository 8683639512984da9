#include "core/util/dll_version.h"

#include "platform/com/com_error.h"
#include "platform/library/library_table.h"

#include <functional>

namespace core {

bool get_dll_version(const platform::library::library_table& libraries, std::string_view name, dll_version_info& version)
{
    const auto library = libraries.load(name);
    if (!library)
        return false;
    const auto* entry = library->find<platform::com::hresult(dll_version_info&)>("DllGetVersion");
    if (!entry || !*entry)
        return false;
    version = dll_version_info {};
    return platform::com::succeeded((*entry)(version));
}

int get_comctl32_version()
{
    return 600;
}

}
