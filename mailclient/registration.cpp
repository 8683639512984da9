/*
 * Builds the library's registration table once and hands it to register_keys and unregister_keys
 * below the classes root. At registration the placeholders "MODULE" and "MODULE_FOLDER" are
 * replaced with the library's path and its folder.
 */
#include "mailclient/registration.h"

#include "mailclient/identities.h"
#include "platform/com/class_registry.h"

#include <filesystem>

namespace plenmar {

using namespace platform::com;

namespace {

// The class key and the type library's version key are marked force_remove, and the tests show
// stale subkeys such as an old LocalServer32 disappear. The shared CLSID and TypeLib parents are
// no_remove, so after unregistration they stay as empty keys.
std::vector<registration_key> make_table()
{
    const auto clsid = format_guid(CLSID_Connect);
    const auto libid = format_guid(LIBID_PlenmarLib);
    // A placeholder rather than a path: the table is built once, and the real path is only known
    // when register_server is called.
    const auto module_path = key_text::replacement_named("MODULE");

    registration_key programmable("Programmable");
    programmable.force_remove = true;
    registration_key the_class(clsid, class_name,
        {{"ProgID", prog_id}, {"VersionIndependentProgID", version_independent_prog_id}, programmable,
            {"InprocServer32", module_path, {}, {{"ThreadingModel", threading_model}}}, {"TypeLib", libid}});
    the_class.force_remove = true;
    registration_key classes("CLSID", std::nullopt, {the_class});
    classes.no_remove = true;

    // The type library: no file of its own here, so its path is the library's.
    registration_key version("1.0", type_library_help,
        {{"0", std::nullopt, {{"linux", module_path}}}, {"FLAGS", "0"},
            {"HELPDIR", key_text::replacement_named("MODULE_FOLDER")}});
    version.force_remove = true;
    registration_key type_libraries("TypeLib", std::nullopt, {{libid, std::nullopt, {version}}});
    type_libraries.no_remove = true;

    return {
        {prog_id, class_name, {{"CLSID", clsid}}},
        {version_independent_prog_id, class_name, {{"CLSID", clsid}, {"CurVer", prog_id}}},
        classes,
        type_libraries,
    };
}

}

const std::vector<registration_key>& registration_table()
{
    // A function-local static, so the table is built on first use and later calls return the same
    // vector.
    static const auto table = make_table();
    return table;
}

hresult register_server(platform::registry::store& store, const std::string& module_path)
{
    // For "/opt/mail/lib/libplenmar.so" this gives "/opt/mail/lib", which becomes the HELPDIR
    // value. A bare file name gives an empty folder.
    const auto folder = std::filesystem::path(module_path).parent_path().string();
    return register_keys(store, std::string(classes_root), registration_table(),
        {{"MODULE", module_path}, {"MODULE_FOLDER", folder}});
}

hresult unregister_server(platform::registry::store& store)
{
    // No replacements are passed here. The tests show that a second call on an already cleaned
    // store still answers S_OK.
    return unregister_keys(store, std::string(classes_root), registration_table());
}

}
