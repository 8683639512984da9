/*
 * Applies a registration table to the settings store as one store change. register_keys writes
 * each key with its values and subkeys below a root, and unregister_keys removes what the table
 * lists. The inner helpers report a failure by throwing registration_error. apply catches it,
 * abandons the change and answers the HRESULT the error carried. A store that is unusable before
 * or after the change answers an EIO HRESULT.
 */
#include "platform/com/registrar.h"

#include <cerrno>

namespace platform::com {

using registry::registry_tree;
using registry::status;

namespace {

// A store whose file cannot be used keeps changes in memory only: they would never reach
// the file, so nothing is changed at all.
constexpr hresult unusable_store = hresult_from_system_code(EIO);

std::string below(const std::string& parent, const std::string& name) { return parent + "\\" + name; }

struct registration_error {
    hresult code;
};

// A replacement name missing from the given map is an invalid argument, and it abandons the whole
// change.
std::string text_of(const key_text& text, const replacements& given)
{
    if (!text.replacement)
        return text.text;
    auto found = given.find(text.text);
    if (found == given.end())
        throw registration_error {E_INVALIDARG};
    return found->second;
}

void check(status code)
{
    if (code != status::ok)
        throw registration_error {hresult_from_status(code)};
}

void write_key(registry_tree& tree, const std::string& parent, const registration_key& key, const replacements& given)
{
    const auto path = below(parent, key.name);
    // force_remove drops whatever the key held before, so afterwards it holds only what the table
    // lists.
    if (key.force_remove && tree.has_key(path))
        check(tree.erase_key(path));
    check(tree.create_key(path));
    // The empty value name stands for the key's default value.
    if (key.default_value)
        check(tree.set(path, "", text_of(*key.default_value, given)));
    for (const auto& value : key.values)
        check(tree.set(path, value.name, text_of(value.text, given)));
    for (const auto& subkey : key.subkeys)
        write_key(tree, path, subkey, given);
}

void remove_key(registry_tree& tree, const std::string& parent, const registration_key& key)
{
    const auto path = below(parent, key.name);
    if (!tree.has_key(path))
        return;
    // A force-removed key goes whole, with anything others put in it, and its subkeys are not
    // visited one by one.
    if (key.force_remove) {
        check(tree.erase_key(path));
        return;
    }
    for (const auto& subkey : key.subkeys)
        remove_key(tree, path, subkey);
    // A no_remove key keeps its own values as well; only its listed subkeys were handled above.
    if (key.no_remove)
        return;
    // Value erasures ignore their status, so a listed value that is already absent does not fail
    // the change.
    if (key.default_value)
        tree.erase_value(path, "");
    for (const auto& value : key.values)
        tree.erase_value(path, value.name);
    auto subkeys = tree.subkey_names(path);
    auto values = tree.value_names(path);
    // The key goes only when both listings succeed and show it empty; if a listing fails, the key
    // stays.
    if (subkeys.ok() && subkeys.data.empty() && values.ok() && values.data.empty())
        check(tree.erase_key(path));
}

hresult apply(registry::store& store, const std::function<void(registry_tree&)>& edit)
{
    if (!store.unusable_reason().empty())
        return unusable_store;
    hresult failure = S_OK;
    auto code = store.apply([&](registry_tree& tree) {
        try {
            edit(tree);
            return status::ok;
        } catch (const registration_error& error) {
            failure = error.code;
            return status::invalid_name; // abandons the change; the failure says why
        }
    });
    // The caught error comes first, because the store's code would only report the invalid_name
    // used to abandon the change.
    if (failed(failure))
        return failure;
    if (code != status::ok)
        return hresult_from_status(code);
    // The file may have become unusable under the change, which then stayed in memory.
    return store.unusable_reason().empty() ? S_OK : unusable_store;
}

}

// wrong_type and invalid_name both read as invalid arguments, and a status the switch does not
// name answers E_FAIL.
hresult hresult_from_status(status code)
{
    switch (code) {
    case status::ok:
        return S_OK;
    case status::not_found:
        return hresult_from_system_code(ENOENT);
    case status::access_denied:
        return E_ACCESSDENIED;
    case status::wrong_type:
    case status::invalid_name:
        return E_INVALIDARG;
    case status::io_error:
        return hresult_from_system_code(EIO);
    case status::too_large:
        return hresult_from_system_code(EFBIG);
    }
    return E_FAIL;
}

hresult register_keys(registry::store& store, const std::string& root, std::span<const registration_key> table,
    const replacements& given)
{
    return apply(store, [&](registry_tree& tree) {
        for (const auto& key : table)
            write_key(tree, root, key, given);
    });
}

hresult unregister_keys(registry::store& store, const std::string& root, std::span<const registration_key> table)
{
    return apply(store, [&](registry_tree& tree) {
        for (const auto& key : table)
            remove_key(tree, root, key);
    });
}

}
