#pragma once

#include "platform/com/unknown.h"

#include <atomic>
#include <cstdint>

namespace plenmar::host {

using namespace platform::com;

// An IDispatch object of the host (its application, an add-in instance) that counts its
// references, so that a host can tell whether an add-in gave back all it took. It starts
// with the host's own reference and is never ended by Release: the host owns it. A failure
// may be set for the n-th QueryInterface asking for IDispatch.
class counting_dispatch final : public IDispatch {
public:
    std::uint32_t references() const { return references_.load(); }
    // The QueryInterface for IDispatch numbered `call` (from 1) answers `failure`.
    void fail_dispatch_query(int call, hresult failure)
    {
        failing_call_ = call;
        failure_ = failure;
    }

    hresult QueryInterface(const guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IDispatch && ++dispatch_queries_ == failing_call_)
            return failure_;
        if (iid != IID_IUnknown && iid != IID_IDispatch)
            return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
    std::uint32_t Release() override { return references_.fetch_sub(1) - 1; }

    hresult GetTypeInfoCount(std::uint32_t* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    hresult GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo**) override { return DISP_E_BADINDEX; }
    hresult GetIDsOfNames(const guid&, char16_t**, std::uint32_t, std::uint32_t, std::int32_t*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    hresult Invoke(std::int32_t, const guid&, std::uint32_t, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
        std::uint32_t*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    std::atomic<std::uint32_t> references_ {1};
    int dispatch_queries_ = 0;
    int failing_call_ = 0;
    hresult failure_ = S_OK;
};

}
