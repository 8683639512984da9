#pragma once

// The component object model's base interfaces, declared as abstract classes whose virtual
// functions take the slots the model gives them, in its order. They have no virtual
// destructor: it would add slots a host does not expect. An object ends itself in Release.

#include "platform/com/com_error.h"
#include "platform/com/guid.h"

#include <cstdint>

namespace platform::com {

inline constexpr hresult CLASS_E_NOAGGREGATION = static_cast<hresult>(0x80040110);
inline constexpr hresult CLASS_E_CLASSNOTAVAILABLE = static_cast<hresult>(0x80040111);
inline constexpr hresult DISP_E_MEMBERNOTFOUND = static_cast<hresult>(0x80020003);
inline constexpr hresult DISP_E_UNKNOWNNAME = static_cast<hresult>(0x80020006);
inline constexpr hresult DISP_E_BADINDEX = static_cast<hresult>(0x8002000B);

inline constexpr guid IID_IUnknown = guid_of("{00000000-0000-0000-C000-000000000046}");
inline constexpr guid IID_IClassFactory = guid_of("{00000001-0000-0000-C000-000000000046}");
inline constexpr guid IID_IDispatch = guid_of("{00020400-0000-0000-C000-000000000046}");

// What dispatch calls pass; this platform has no late binding, so only pointers to them occur.
struct ITypeInfo;
struct DISPPARAMS;
struct VARIANT;
struct EXCEPINFO;
struct SAFEARRAY;

class IUnknown {
public:
    virtual hresult QueryInterface(const guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IDispatch : public IUnknown {
public:
    virtual hresult GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual hresult GetTypeInfo(std::uint32_t index, std::uint32_t lcid, ITypeInfo** info) = 0;
    virtual hresult GetIDsOfNames(const guid& iid, char16_t** names, std::uint32_t count, std::uint32_t lcid,
        std::int32_t* ids) = 0;
    virtual hresult Invoke(std::int32_t member, const guid& iid, std::uint32_t lcid, std::uint16_t flags,
        DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception, std::uint32_t* argument_error) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual hresult CreateInstance(IUnknown* outer, const guid& iid, void** object) = 0;
    virtual hresult LockServer(std::int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

}
