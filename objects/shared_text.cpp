/*
 * Allocates and frees the counted blocks behind shared_text. Each allocation holds the block
 * header, then the text bytes and a terminating zero. A new block starts at count 1, each copy
 * adds one, and release destroys and frees the block when the last reference goes.
 */
#include "objects/shared_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace shell {

shared_text::shared_text(std::string_view text)
{
    // Empty text leaves block_ null, the same state as default construction, which empty() tests.
    if (text.empty())
        return;
    // The size is stored as a 32-bit field, so longer texts are refused before anything is
    // allocated.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("An object's text is longer than 4 GB.");
    block_ = new (::operator new(sizeof(block) + text.size() + 1)) block {{1}, static_cast<std::uint32_t>(text.size())};
    std::memcpy(block_->text(), text.data(), text.size());
    block_->text()[text.size()] = '\0';
}

shared_text& shared_text::operator=(const shared_text& other) noexcept
{
    // Counted before the old block goes: `other` may be this text itself.
    block* kept = other.block_;
    other.retain();
    release();
    block_ = kept;
    return *this;
}

shared_text& shared_text::operator=(shared_text&& other) noexcept
{
    if (this != &other) {
        release();
        // A self-move is skipped, since release would otherwise free the block it is about to take
        // back.
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

void shared_text::release() noexcept
{
    // fetch_sub returns the previous count, so 1 means this was the last reference. acq_rel makes
    // the other threads' earlier uses visible before the block is destroyed.
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const shared_text& text)
{
    return out << text.view();
}

}
