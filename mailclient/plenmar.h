#pragma once

// The exports of the Plenmar library (libplenmar.so), the entry points of a component
// library: the class factory, whether it may be unloaded, and its registration in the
// current user's settings store. Hosts load the library by name and look them up.

#include "platform/com/unknown.h"

#if defined(PLENMAR_BUILDING)
#define PLENMAR_API __attribute__((visibility("default")))
#else
#define PLENMAR_API
#endif

extern "C" {

// The class factory of Connect for its CLSID, as the interface asked; CLASS_E_CLASSNOTAVAILABLE
// for any other class, E_POINTER for a null out pointer.
PLENMAR_API platform::com::hresult DllGetClassObject(const platform::com::guid& clsid,
    const platform::com::guid& iid, void** object);
// S_OK when no object and no lock of the library is alive, else S_FALSE.
PLENMAR_API platform::com::hresult DllCanUnloadNow();
// The class, its programmatic ids and the type library written below the current user's
// classes key in one change; a failure HRESULT with nothing written.
PLENMAR_API platform::com::hresult DllRegisterServer();
// What the registration wrote taken out again; S_OK also when nothing was there.
PLENMAR_API platform::com::hresult DllUnregisterServer();
}
