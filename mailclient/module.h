#pragma once

#include "platform/com/com_ptr.h"
#include "platform/com/module_counts.h"

#include <mutex>

namespace plenmar {

using platform::com::hresult;
using platform::com::IDispatch;

// What the library's objects share: the counts that decide whether it may be unloaded, and
// the one reference to the host's application the module keeps while an add-in is connected.
class module_state {
public:
    module_state() = default;
    ~module_state();
    module_state(const module_state&) = delete;
    module_state& operator=(const module_state&) = delete;

    platform::com::module_counts counts;

    // The application's IDispatch taken in place of what was kept; a null application or
    // one without it keeps nothing (E_NOINTERFACE then). The application's own failure is
    // answered as it came.
    hresult assign_application(IDispatch* application);
    void release_application();
    bool holds_application();

private:
    std::mutex mutex_;
    platform::com::com_ptr<IDispatch> application_;
};

// The library's one module.
module_state& module();

}
