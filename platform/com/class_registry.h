#pragma once

#include "platform/registry/registry.h"

#include <string_view>

namespace platform::com {

// Where component classes are registered: the current user's classes key, which stands for
// the classes root.
inline constexpr std::string_view classes_root = "Software\\Classes";

// The registry of component classes: whether a programmatic id is registered.
class class_registry {
public:
    virtual ~class_registry() = default;
    virtual bool prog_id_registered(std::string_view prog_id) = 0;
};

// The classes registered in the settings store: a programmatic id is registered when its
// key below the classes root names a class ("<ProgID>\CLSID" exists).
class system_class_registry final : public class_registry {
public:
    explicit system_class_registry(registry::store& store) : store_(store) { }
    bool prog_id_registered(std::string_view prog_id) override;

private:
    registry::store& store_;
};

}
