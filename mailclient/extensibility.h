#pragma once

// The add-in connection interface of the mail client's add-in model, through which the host
// connects an add-in object: its slots follow IDispatch's.

#include "platform/com/unknown.h"

#include <cstdint>

namespace plenmar {

using platform::com::hresult;
using platform::com::IDispatch;
using platform::com::SAFEARRAY;

inline constexpr platform::com::guid IID__IDTExtensibility2
    = platform::com::guid_of("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");

// How the host started or stops the add-in (ext_ConnectMode, ext_DisconnectMode).
using ext_ConnectMode = std::int32_t;
using ext_DisconnectMode = std::int32_t;

class _IDTExtensibility2 : public IDispatch {
public:
    virtual hresult OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
        SAFEARRAY** custom) = 0;
    virtual hresult OnDisconnection(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) = 0;
    virtual hresult OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual hresult OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual hresult OnBeginShutdown(SAFEARRAY** custom) = 0;

protected:
    ~_IDTExtensibility2() = default;
};

}
