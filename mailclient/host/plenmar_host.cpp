// A host of the Plenmar library as a mail client would be: it registers or unregisters the
// library, or loads it and runs one connection of its add-in with an application of its own
// that counts its references. Each step is printed with its HRESULT; the status is 1 when a
// step failed or the add-in kept a reference it was given.

#include "mailclient/extensibility.h"
#include "mailclient/host/counting_dispatch.h"
#include "mailclient/identities.h"
#include "mailclient/plenmar.h"
#include "platform/com/com_ptr.h"

#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace platform::com;

// Deleter for library_handle. unique_ptr calls it only for a non-null handle, so a failed dlopen
// prints no "dlclose". The printed line lets the host test see where the unload falls in the
// sequence.
struct library_closer {
    void operator()(void* library) const
    {
        ::dlclose(library);
        std::printf("dlclose\n");
    }
};
using library_handle = std::unique_ptr<void, library_closer>;

// Exit status 2 marks bad arguments, which keeps them apart from status 1, a failed step.
int usage()
{
    std::fprintf(stderr, "usage: plenmar-host register|unregister <library>\n"
                         "       plenmar-host connect <library> [<clsid>]\n");
    return 2;
}

library_handle open_library(const std::string& path)
{
    // RTLD_NOW resolves every symbol at load, so an unresolvable library fails here rather than at
    // its first call. RTLD_LOCAL keeps its symbols out of lookups for libraries loaded later.
    library_handle library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library)
        std::printf("dlopen %s failed: %s\n", path.c_str(), ::dlerror());
    else
        std::printf("dlopen %s\n", path.c_str());
    return library;
}

// Casts dlsym's void* to the export's function type. A missing export prints its name and yields
// null, which every caller checks.
template <class Function>
Function* find_export(void* library, const char* name)
{
    auto* found = reinterpret_cast<Function*>(::dlsym(library, name));
    if (!found)
        std::printf("%s not exported\n", name);
    return found;
}

// Prints the step; true when it succeeded.
bool step(const char* name, hresult hr)
{
    // Printed as eight hex digits. For example, CLASS_E_CLASSNOTAVAILABLE shows as 0x80040111,
    // which is what the host test looks for.
    std::printf("%s 0x%08X\n", name, static_cast<unsigned>(hr));
    return succeeded(hr);
}

// Register and unregister share one signature, so DllRegisterServer's type serves both lookups.
// Status 0 needs the load, the export and a successful step.
int registration(const std::string& path, const char* export_name)
{
    auto library = open_library(path);
    if (!library)
        return 1;
    auto* entry = find_export<decltype(DllRegisterServer)>(library.get(), export_name);
    return entry && step(export_name, entry()) ? 0 : 1;
}

// Both counting objects live outside the inner block. The library is therefore closed before their
// counts are read, and a count of 1 means only the host's own reference is left.
int connect_cycle(const std::string& path, const guid& clsid)
{
    plenmar::host::counting_dispatch application;
    plenmar::host::counting_dispatch add_in_instance;
    bool ok = true;
    {
        auto library = open_library(path);
        if (!library)
            return 1;
        auto* get_class_object = find_export<decltype(DllGetClassObject)>(library.get(), "DllGetClassObject");
        auto* can_unload_now = find_export<decltype(DllCanUnloadNow)>(library.get(), "DllCanUnloadNow");
        if (!get_class_object || !can_unload_now)
            return 1;

        com_ptr<IClassFactory> factory;
        ok = step("DllGetClassObject", get_class_object(clsid, IID_IClassFactory, factory.put()));
        com_ptr<IUnknown> object;
        if (ok)
            ok = step("CreateInstance", factory->CreateInstance(nullptr, IID_IUnknown, object.put()));
        // Factory and object are dropped as soon as they have served. From then on only add_in
        // holds the library's object while the events run.
        factory.reset();
        com_ptr<plenmar::_IDTExtensibility2> add_in;
        if (ok)
            ok = step("QueryInterface _IDTExtensibility2", query_interface(object.get(), plenmar::IID__IDTExtensibility2, add_in));
        object.reset();
        if (ok) {
            ok = step("OnConnection", add_in->OnConnection(&application, 0, &add_in_instance, nullptr));
            // step is evaluated before "&& ok", so every event still runs and prints after an
            // earlier one failed.
            ok = step("OnStartupComplete", add_in->OnStartupComplete(nullptr)) && ok;
            ok = step("OnBeginShutdown", add_in->OnBeginShutdown(nullptr)) && ok;
            ok = step("OnDisconnection", add_in->OnDisconnection(0, nullptr)) && ok;
            // detach keeps com_ptr from releasing a second time. The printed result of Release is
            // 0 when the add-in object was destroyed.
            std::printf("Release %u\n", static_cast<unsigned>(add_in.detach()->Release()));
        }
        // This is reached even after a failed class lookup. Only exactly S_OK passes: S_FALSE,
        // meaning an object or lock still lives, prints but fails the run.
        const hresult unload = can_unload_now();
        ok = step("DllCanUnloadNow", unload) && unload == S_OK && ok;
    }
    std::printf("application references %u, add-in instance references %u\n",
        static_cast<unsigned>(application.references()), static_cast<unsigned>(add_in_instance.references()));
    // Early returns above skip this reference line entirely.
    return ok && application.references() == 1 && add_in_instance.references() == 1 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    // register and unregister need exactly the library argument. connect takes an optional class
    // id, and any other shape prints the usage.
    if (argc < 3)
        return usage();
    const std::string_view command = argv[1];
    const std::string library = argv[2];
    if (command == "register" && argc == 3)
        return registration(library, "DllRegisterServer");
    if (command == "unregister" && argc == 3)
        return registration(library, "DllUnregisterServer");
    if (command == "connect" && argc <= 4) {
        // With no third argument the library's own CLSID_Connect is asked for. A text parse_guid
        // rejects exits with 2.
        auto clsid = argc == 4 ? parse_guid(argv[3]) : std::optional<guid>(plenmar::CLSID_Connect);
        if (!clsid) {
            std::fprintf(stderr, "plenmar-host: %s is not a class id\n", argv[3]);
            return 2;
        }
        return connect_cycle(library, *clsid);
    }
    return usage();
}
