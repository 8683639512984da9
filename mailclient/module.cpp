#include "mailclient/module.h"

namespace plenmar {

using namespace platform::com;

hresult module_state::assign_application(IDispatch* application)
{
    com_ptr<IDispatch> taken;
    hresult hr = application ? query_interface(application, IID_IDispatch, taken) : E_NOINTERFACE;
    {
        std::lock_guard guard(mutex_);
        std::swap(application_, taken);
    }
    return hr; // what was kept before is released with `taken`, outside the lock
}

module_state::~module_state()
{
    // The library is being unloaded: the host that gave the reference may be gone already.
    application_.detach();
}

void module_state::release_application()
{
    com_ptr<IDispatch> released;
    {
        std::lock_guard guard(mutex_);
        released = std::move(application_);
    }
    // The host's Release runs outside the lock: it may call back into the library.
}

bool module_state::holds_application()
{
    std::lock_guard guard(mutex_);
    return static_cast<bool>(application_);
}

module_state& module()
{
    static module_state state;
    return state;
}

}
