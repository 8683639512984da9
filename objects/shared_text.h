#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace shell {

// An immutable text whose copies share one counted block: a record copied from the known
// objects into the referenced ones, set aside or kept as a replaced version costs a pointer
// per text, not a copy of it. The empty text holds no block. Assigning a new value replaces
// the block; the count is atomic, so copies may be made and dropped on several threads.
class shared_text {
public:
    shared_text() noexcept = default;
    shared_text(std::string_view text);
    shared_text(const std::string& text) : shared_text(std::string_view(text)) {}
    shared_text(const char* text) : shared_text(std::string_view(text)) {}
    shared_text(const shared_text& other) noexcept : block_(other.block_) { retain(); }
    shared_text(shared_text&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    shared_text& operator=(const shared_text& other) noexcept;
    shared_text& operator=(shared_text&& other) noexcept;
    ~shared_text() { release(); }

    std::string_view view() const noexcept { return block_ ? std::string_view(block_->text(), block_->size) : ""; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    // Always terminated by a zero, for the C string functions.
    const char* c_str() const noexcept { return block_ ? block_->text() : ""; }
    std::size_t size() const noexcept { return block_ ? block_->size : 0; }
    bool empty() const noexcept { return block_ == nullptr; }

    // One overload for each kind of text, so that none needs a conversion another could make.
    friend bool operator==(const shared_text& a, const shared_text& b) noexcept
    {
        return a.block_ == b.block_ || a.view() == b.view();
    }
    friend bool operator==(const shared_text& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const shared_text& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const shared_text& a, const char* b) noexcept { return a.view() == b; }

private:
    struct block {
        std::atomic<std::uint32_t> count;
        std::uint32_t size;
        char* text() noexcept { return reinterpret_cast<char*>(this + 1); }
    };
    void retain() const noexcept
    {
        if (block_)
            block_->count.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    block* block_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const shared_text& text);

}
