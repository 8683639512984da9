#pragma once

#include "platform/com/registrar.h"

#include <string>
#include <vector>

namespace plenmar {

// The library's registration below the classes root: the registration script (the class
// "Connect Class", its two programmatic ids and its in-process server) followed by the type
// library's keys. The library's path is the replacement "MODULE", its folder "MODULE_FOLDER".
const std::vector<platform::com::registration_key>& registration_table();

// The table written into the store for the library at `module_path`, in one change.
[[nodiscard]] platform::com::hresult register_server(platform::registry::store& store, const std::string& module_path);
// What the table wrote taken out of the store, in one change.
[[nodiscard]] platform::com::hresult unregister_server(platform::registry::store& store);

}
