#include "platform/com/class_registry.h"

#include <string>

namespace platform::com {

bool system_class_registry::prog_id_registered(std::string_view prog_id)
{
    // A programmatic id is one key name: a separator would reach other keys.
    if (prog_id.empty() || prog_id.find('\\') != std::string_view::npos)
        return false;
    return store_.key_exists(registry::hive::current_user,
        std::string(classes_root) + "\\" + std::string(prog_id) + "\\CLSID");
}

}
