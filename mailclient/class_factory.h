#pragma once

#include "mailclient/module.h"
#include "platform/com/counted_object.h"
#include "platform/com/unknown.h"

namespace plenmar {

using platform::com::guid;

// The class factory of Connect. While a host holds it, it counts as a live object of the
// module, so that the library is not unloaded under it.
class ConnectFactory final : public platform::com::counted_object<platform::com::IClassFactory, ConnectFactory> {
public:
    // A new factory with one reference.
    static ConnectFactory* make(module_state& module);

    hresult QueryInterface(const guid& iid, void** object) override;

    // A new Connect as the interface asked; CLASS_E_NOAGGREGATION with an outer object,
    // E_POINTER for a null out pointer, E_NOINTERFACE (nothing left alive) for an interface
    // Connect does not have.
    hresult CreateInstance(platform::com::IUnknown* outer, const guid& iid, void** object) override;
    hresult LockServer(std::int32_t lock) override;

private:
    friend class platform::com::counted_object<platform::com::IClassFactory, ConnectFactory>;
    explicit ConnectFactory(module_state& module);
    ~ConnectFactory();

    module_state& module_;
};

}
