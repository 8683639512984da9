#pragma once

#include <atomic>

namespace platform::com {

// The live objects and the host's locks of a component library: it may be unloaded only
// when both are 0. Safe from any thread; an unlock without a lock counts nothing.
class module_counts {
public:
    void object_made() { objects_.fetch_add(1); }
    void object_gone() { decrement(objects_); }
    void lock() { locks_.fetch_add(1); }
    void unlock() { decrement(locks_); }

    long objects() const { return objects_.load(); }
    long locks() const { return locks_.load(); }
    bool can_unload() const { return objects_.load() == 0 && locks_.load() == 0; }

private:
    static void decrement(std::atomic<long>& count)
    {
        long now = count.load();
        while (now > 0 && !count.compare_exchange_weak(now, now - 1)) {
        }
    }

    std::atomic<long> objects_ {0};
    std::atomic<long> locks_ {0};
};

}
