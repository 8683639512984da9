#pragma once

#include "mailclient/extensibility.h"
#include "mailclient/module.h"
#include "platform/com/counted_object.h"

namespace plenmar {

using platform::com::guid;

// The add-in object the mail client creates and connects: while connected it keeps the
// host's application and the add-in instance it was given, and the module keeps the
// application too. It has no type library on this platform: hosts bind through its slots.
// No exception leaves a method.
class Connect final : public platform::com::counted_object<_IDTExtensibility2, Connect> {
public:
    // A new object with one reference, counted by the module until its last Release.
    static Connect* make(module_state& module);

    hresult QueryInterface(const guid& iid, void** object) override;

    hresult GetTypeInfoCount(std::uint32_t* count) override;
    hresult GetTypeInfo(std::uint32_t index, std::uint32_t lcid, platform::com::ITypeInfo** info) override;
    hresult GetIDsOfNames(const guid& iid, char16_t** names, std::uint32_t count, std::uint32_t lcid,
        std::int32_t* ids) override;
    hresult Invoke(std::int32_t member, const guid& iid, std::uint32_t lcid, std::uint16_t flags,
        platform::com::DISPPARAMS* arguments, platform::com::VARIANT* result, platform::com::EXCEPINFO* exception,
        std::uint32_t* argument_error) override;

    // What a second connection or a failed one held is released first; a null pointer or one
    // without IDispatch is kept as nothing. A failure of the module's reference other than
    // E_NOINTERFACE is answered, with nothing kept.
    hresult OnConnection(IDispatch* Application, ext_ConnectMode ConnectMode, IDispatch* AddInInst,
        SAFEARRAY** custom) override;
    // The application, the add-in instance and the module's reference are released.
    hresult OnDisconnection(ext_DisconnectMode RemoveMode, SAFEARRAY** custom) override;
    hresult OnAddInsUpdate(SAFEARRAY** custom) override;
    hresult OnStartupComplete(SAFEARRAY** custom) override;
    hresult OnBeginShutdown(SAFEARRAY** custom) override;

private:
    friend class platform::com::counted_object<_IDTExtensibility2, Connect>;
    explicit Connect(module_state& module);
    ~Connect();
    void disconnect();

    module_state& module_;
    platform::com::com_ptr<IDispatch> application_;
    platform::com::com_ptr<IDispatch> add_in_instance_;
    bool connected_ = false;
};

}
