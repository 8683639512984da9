/*
 * Implements the add-in object the mail client connects. OnConnection keeps IDispatch references
 * to the host's application and the add-in instance, and registers the application with the
 * module. OnDisconnection and the destructor both go through disconnect. disconnect drops those
 * references and gives back the module's reference only after a successful connection. The
 * IDispatch methods report that no type information or members exist.
 */
#include "mailclient/connect.h"

#include <new>

namespace plenmar {

using namespace platform::com;

Connect* Connect::make(module_state& module)
{
    // A component object owns itself: its last Release ends it.
    return new Connect(module);
}

Connect::Connect(module_state& module) : module_(module) { module_.counts.object_made(); }

Connect::~Connect()
{
    // A host that releases the object without calling OnDisconnection still gets its references
    // back here.
    disconnect();
    module_.counts.object_gone();
}

hresult Connect::QueryInterface(const guid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    // All three resolve to one _IDTExtensibility2 pointer, which also serves as IDispatch and
    // IUnknown because it derives from IDispatch.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID__IDTExtensibility2) {
        *object = static_cast<_IDTExtensibility2*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

hresult Connect::GetTypeInfoCount(std::uint32_t* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

hresult Connect::GetTypeInfo(std::uint32_t, std::uint32_t, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return DISP_E_BADINDEX;
}

hresult Connect::GetIDsOfNames(const guid&, char16_t**, std::uint32_t, std::uint32_t, std::int32_t*)
{
    return DISP_E_UNKNOWNNAME;
}

hresult Connect::Invoke(std::int32_t, const guid&, std::uint32_t, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
    std::uint32_t*)
{
    return DISP_E_MEMBERNOTFOUND;
}

void Connect::disconnect()
{
    application_.reset();
    add_in_instance_.reset();
    // connected_ ensures release_application runs once per successful assign_application, even
    // though disconnect runs from OnConnection, OnDisconnection and the destructor.
    if (connected_)
        module_.release_application();
    connected_ = false;
}

hresult Connect::OnConnection(IDispatch* Application, ext_ConnectMode, IDispatch* AddInInst, SAFEARRAY**)
{
    try {
        // A second connection first gives up everything the first one held.
        disconnect();
        com_ptr<IDispatch> application;
        com_ptr<IDispatch> add_in_instance;
        // The query's result is not checked; a refused query leaves the holder empty.
        if (Application)
            query_interface(Application, IID_IDispatch, application);
        if (AddInInst)
            query_interface(AddInInst, IID_IDispatch, add_in_instance);
        // The module gets the raw pointer the host passed, and E_NOINTERFACE from it counts as
        // success with no application.
        const hresult assigned = module_.assign_application(Application);
        if (failed(assigned) && assigned != E_NOINTERFACE)
            return assigned; // what was taken goes with the holders
        // Only once the module has accepted are the references moved in and the object marked
        // connected.
        application_ = std::move(application);
        add_in_instance_ = std::move(add_in_instance);
        connected_ = true;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

hresult Connect::OnDisconnection(ext_DisconnectMode, SAFEARRAY**)
{
    try {
        disconnect();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

hresult Connect::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }
hresult Connect::OnStartupComplete(SAFEARRAY**) { return S_OK; }
hresult Connect::OnBeginShutdown(SAFEARRAY**) { return S_OK; }

}
