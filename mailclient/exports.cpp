/*
 * Exports the library's entry points for the host. DllGetClassObject hands out a ConnectFactory
 * for CLSID_Connect only, and DllCanUnloadNow asks the module's counts. DllRegisterServer and
 * DllUnregisterServer write or remove the registration in the user's file-based settings store.
 * Those three run their bodies through guarded, so allocation failure becomes E_OUTOFMEMORY and
 * any other exception E_UNEXPECTED.
 */
#include "mailclient/plenmar.h"

#include "mailclient/class_factory.h"
#include "mailclient/identities.h"
#include "mailclient/registration.h"
#include "platform/env/locations.h"
#include "platform/registry/file_store.h"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>
#include <new>
#include <optional>

namespace {

using namespace platform::com;

// The library's own path, as the host loaded it, made absolute.
std::optional<std::string> module_path()
{
    Dl_info info {};
    // dladdr on a function exported by this library gives the file it was loaded from; a failed
    // lookup or an empty name yields nothing.
    if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return std::nullopt;
    std::error_code error;
    // A relative load path is resolved against the current directory and normalised, so the
    // registration does not depend on where the host ran.
    auto path = std::filesystem::absolute(info.dli_fname, error);
    if (error)
        return std::nullopt;
    return path.lexically_normal().string();
}

// The current user's settings store, found by the XDG rules alone: the host is not the
// program and has no resources beside it.
std::optional<platform::registry::file_store> user_store()
{
    try {
        // Any location_error yields nothing, which the registration exports answer with no_home.
        const auto folder = platform::env::resolve_config_folder(platform::env::current_environment(),
            platform::env::password_home());
        return std::optional<platform::registry::file_store>(std::in_place, folder + "/registry.txt");
    } catch (const platform::env::location_error&) {
        return std::nullopt;
    }
}

// Runs an export's body; no exception leaves the library.
template <class Body>
hresult guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ENOENT turned into an hresult, returned when no settings store can be located.
constexpr hresult no_home = hresult_from_system_code(ENOENT);

}

extern "C" {

PLENMAR_API hresult DllGetClassObject(const guid& clsid, const guid& iid, void** object)
{
    return guarded([&] {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (clsid != plenmar::CLSID_Connect)
            return CLASS_E_CLASSNOTAVAILABLE;
        auto* factory = plenmar::ConnectFactory::make(plenmar::module());
        // make gave one reference; QueryInterface adds the caller's on success, so the Release
        // leaves only that one, or ends the factory if iid was refused.
        const hresult hr = factory->QueryInterface(iid, object);
        factory->Release();
        return hr;
    });
}

PLENMAR_API hresult DllCanUnloadNow()
{
    // S_OK only when the module's counts allow unloading.
    return plenmar::module().counts.can_unload() ? S_OK : S_FALSE;
}

PLENMAR_API hresult DllRegisterServer()
{
    return guarded([] {
        auto path = module_path();
        // Without the library's own path there is nothing to register.
        if (!path)
            return E_UNEXPECTED;
        auto store = user_store();
        return store ? plenmar::register_server(*store, *path) : no_home;
    });
}

PLENMAR_API hresult DllUnregisterServer()
{
    return guarded([] {
        auto store = user_store();
        return store ? plenmar::unregister_server(*store) : no_home;
    });
}
}
