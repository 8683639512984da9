/*
 * Implements the class factory that hands out Connect objects. DllGetClassObject makes one with
 * make, and the host then asks it for new add-ins through CreateInstance. LockServer keeps the
 * library loaded. The constructor and destructor count the factory as a live object of the module,
 * which is what DllCanUnloadNow consults.
 */
#include "mailclient/class_factory.h"

#include "mailclient/connect.h"

#include <new>

namespace plenmar {

using namespace platform::com;

ConnectFactory* ConnectFactory::make(module_state& module)
{
    // A component object owns itself: its last Release ends it.
    return new ConnectFactory(module);
}

ConnectFactory::ConnectFactory(module_state& module) : module_(module) { module_.counts.object_made(); }

ConnectFactory::~ConnectFactory() { module_.counts.object_gone(); }

hresult ConnectFactory::QueryInterface(const guid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Only IUnknown and IClassFactory are answered, both through the same IClassFactory pointer,
    // with a reference added for the caller.
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

hresult ConnectFactory::CreateInstance(IUnknown* outer, const guid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    try {
        auto* made = Connect::make(module_);
        // Connect's QueryInterface adds no reference when it refuses, so the Release below then
        // ends the new object and leaves nothing alive.
        const hresult hr = made->QueryInterface(iid, object);
        made->Release(); // the caller's reference, if any, is the one QueryInterface gave
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

hresult ConnectFactory::LockServer(std::int32_t lock)
{
    // Each nonzero call must be matched by a zero call for the module to be unloadable.
    if (lock)
        module_.counts.lock();
    else
        module_.counts.unlock();
    return S_OK;
}

}
