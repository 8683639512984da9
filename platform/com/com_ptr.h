#pragma once

#include "platform/com/unknown.h"

#include <utility>

namespace platform::com {

// One reference to a component object, released when the holder goes.
template <class T>
class com_ptr {
public:
    com_ptr() = default;
    ~com_ptr() { reset(); }
    com_ptr(const com_ptr&) = delete;
    com_ptr& operator=(const com_ptr&) = delete;
    com_ptr(com_ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) { }
    com_ptr& operator=(com_ptr&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    void reset()
    {
        if (auto* object = std::exchange(object_, nullptr))
            object->Release();
    }
    // The out parameter of a call that hands over a reference (QueryInterface): what was
    // held is released first.
    void** put()
    {
        reset();
        return reinterpret_cast<void**>(&object_);
    }
    // The reference goes to the caller.
    T* detach() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

// The object's interface as a new reference; empty, with the object's answer, when it has none.
template <class T>
hresult query_interface(IUnknown* object, const guid& iid, com_ptr<T>& out)
{
    out.reset();
    if (!object)
        return E_POINTER;
    auto hr = object->QueryInterface(iid, out.put());
    if (failed(hr))
        out.detach(); // a failing call may leave anything behind: nothing was handed over
    return hr;
}

}
