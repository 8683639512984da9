#include "html/headless/text_chunks.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TEXT_CHUNKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_CHUNKS_ASAN 1
#endif
#endif
#ifdef TEXT_CHUNKS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace html::headless::text_chunks {

namespace {

// Chunks are aligned to their size, so a text finds its chunk's count from its own address.
constexpr std::size_t chunk_size = std::size_t {1} << 18;
// The count at the chunk's start, before the first text.
struct chunk_head {
    std::atomic<std::uint32_t> texts;
};
constexpr std::size_t head_room = 16;
static_assert(sizeof(chunk_head) <= head_room && longest <= chunk_size - head_room);

chunk_head* head_of(std::uintptr_t word)
{
    return reinterpret_cast<chunk_head*>(word & address_mask & ~std::uintptr_t {chunk_size - 1});
}

void poison(const void* at, std::size_t size)
{
#ifdef TEXT_CHUNKS_ASAN
    ASAN_POISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
}

void unpoison(const void* at, std::size_t size)
{
#ifdef TEXT_CHUNKS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(at, size);
#else
    (void)at;
    (void)size;
#endif
}

// Under the address checker each text begins on its own granule, so the bytes past its end
// stay poisoned and a read beyond a text is caught as it would be in a block.
#ifdef TEXT_CHUNKS_ASAN
constexpr std::size_t text_alignment = 8;
#else
constexpr std::size_t text_alignment = 1;
#endif

// A mapping of twice the chunk's size cut to the aligned chunk inside it; null when none is
// given or it lies beyond the addresses a word holds.
unsigned char* map_chunk()
{
    void* mapped = ::mmap(nullptr, 2 * chunk_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t chunk = (start + chunk_size - 1) & ~std::uintptr_t {chunk_size - 1};
    if (chunk > start)
        ::munmap(mapped, chunk - start);
    // The chunk begins within the first chunk's length, so some of the mapping is left after it.
    ::munmap(reinterpret_cast<void*>(chunk + chunk_size), start + chunk_size - chunk);
    if (chunk + chunk_size - 1 > address_mask) {
        ::munmap(reinterpret_cast<void*>(chunk), chunk_size);
        return nullptr;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(chunk);
    ::new (static_cast<void*>(bytes)) chunk_head {{1}};
    poison(bytes + head_room, chunk_size - head_room);
    return bytes;
}

void drop(std::uintptr_t word)
{
    chunk_head* head = head_of(word);
    if (head->texts.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::destroy_at(head);
        unpoison(head, chunk_size); // the addresses may be given to memory the checker does not watch
        ::munmap(head, chunk_size);
    }
}

// The chunk being filled, which keeps one count of its own until another replaces it.
class filler {
public:
    std::uintptr_t put(std::string_view text)
    {
        std::lock_guard lock(mutex_);
        std::size_t at = (used_ + text_alignment - 1) & ~(text_alignment - 1);
        if (!chunk_ || at + text.size() > chunk_size) {
            unsigned char* fresh = map_chunk();
            if (!fresh)
                return 0;
            if (chunk_)
                drop(reinterpret_cast<std::uintptr_t>(chunk_));
            chunk_ = fresh;
            at = head_room;
        }
        unsigned char* bytes = chunk_ + at;
        unpoison(bytes, text.size());
        std::memcpy(bytes, text.data(), text.size());
        used_ = at + text.size();
        reinterpret_cast<chunk_head*>(chunk_)->texts.fetch_add(1, std::memory_order_relaxed);
        return chunk_bit | (static_cast<std::uintptr_t>(text.size()) << address_bits)
            | reinterpret_cast<std::uintptr_t>(bytes);
    }

private:
    std::mutex mutex_;
    unsigned char* chunk_ = nullptr;
    std::size_t used_ = 0;
};

filler& the_filler()
{
    static filler* f = new filler; // never destroyed: texts may outlive static objects
    return *f;
}

}

std::uintptr_t put(std::string_view text)
{
    if (text.empty() || text.size() > longest)
        return 0;
    return the_filler().put(text);
}

void retain(std::uintptr_t word) { head_of(word)->texts.fetch_add(1, std::memory_order_relaxed); }

void release(std::uintptr_t word) { drop(word); }

}
