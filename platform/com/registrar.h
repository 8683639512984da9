#pragma once

// A component library's registration as data: a table of keys applied to the settings
// store, or taken back out of it, as one change.

#include "platform/com/com_error.h"
#include "platform/registry/registry.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::com {

// A text of the table: fixed, or a replacement given at registration (the library's path)
// taken whole as the value, never spliced into another text.
struct key_text {
    key_text(std::string fixed_text) : text(std::move(fixed_text)) { }
    key_text(const char* fixed_text) : text(fixed_text) { }
    static key_text replacement_named(std::string name)
    {
        key_text made(std::move(name));
        made.replacement = true;
        return made;
    }

    std::string text;
    bool replacement = false;
};

struct key_value {
    std::string name;
    key_text text;
};

// One key: its default value and named values, its subkeys, and how it is removed.
// no_remove: unregistration leaves the key itself and only takes out the subkeys listed.
// force_remove: registration first removes the key whole, unregistration removes it whole.
// Any other key loses on unregistration what the table lists of it, and goes when nothing
// else is left in it (what others put there stays).
struct registration_key {
    registration_key(std::string key_name, std::optional<key_text> default_text = std::nullopt,
        std::vector<registration_key> subkey_list = {}, std::vector<key_value> value_list = {})
        : name(std::move(key_name))
        , default_value(std::move(default_text))
        , values(std::move(value_list))
        , subkeys(std::move(subkey_list))
    {
    }

    std::string name;
    std::optional<key_text> default_value;
    std::vector<key_value> values;
    std::vector<registration_key> subkeys;
    bool no_remove = false;
    bool force_remove = false;
};

using replacements = std::map<std::string, std::string>;

// The table written below `root` (a key path of the current user's hive). All of it reaches
// the store or none does: a store whose file cannot be used, a failed write, a bad key name
// or a replacement not given answers a failure HRESULT and changes nothing.
[[nodiscard]] hresult register_keys(registry::store& store, const std::string& root,
    std::span<const registration_key> table, const replacements& given);

// What the table registered taken out of the store, as one change; keys that are not there
// are passed over. Failures as for register_keys.
[[nodiscard]] hresult unregister_keys(registry::store& store, const std::string& root,
    std::span<const registration_key> table);

// The HRESULT of a store's status.
hresult hresult_from_status(registry::status code);

}
