#pragma once

#include <atomic>
#include <cstdint>

namespace platform::com {

// The reference counting of a component object implementing `Interface`: it starts with
// the one reference its maker hands out and ends itself at its last Release. `Self`, the
// object's class, keeps its destructor private and befriends this class.
template <class Interface, class Self>
class counted_object : public Interface {
public:
    std::uint32_t AddRef() override { return references_.fetch_add(1) + 1; }
    std::uint32_t Release() override
    {
        const auto left = references_.fetch_sub(1) - 1;
        if (left == 0)
            delete static_cast<Self*>(this);
        return left;
    }

protected:
    counted_object() = default;
    ~counted_object() = default;

private:
    std::atomic<std::uint32_t> references_ {1};
};

}
