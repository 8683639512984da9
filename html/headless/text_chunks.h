#pragma once

// Storage for the many short texts of a read page (a text node's characters, a long attribute
// value): their bytes are laid end to end in large chunks with one count per chunk, so a text
// costs its bytes alone, without a block head and the allocator's rounding. A text in a chunk
// never changes; a change is made in a block of its own. A chunk goes when its last text goes.
//
// Such a text is named by one word: its address in the low 48 bits, its size above, and the top
// bit set, which no address of a block has.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace html::headless::text_chunks {

// The largest text put in a chunk; a longer one gains little from it.
inline constexpr std::size_t longest = 4096;

inline constexpr std::uintptr_t chunk_bit = std::uintptr_t {1} << 63;
inline constexpr unsigned address_bits = 48;
inline constexpr std::uintptr_t address_mask = (std::uintptr_t {1} << address_bits) - 1;

inline bool names_chunk_text(std::uintptr_t word) { return (word & chunk_bit) != 0; }
inline const char* bytes_of(std::uintptr_t word) { return reinterpret_cast<const char*>(word & address_mask); }
inline std::size_t size_of(std::uintptr_t word) { return (word & ~chunk_bit) >> address_bits; }
// The word of the first `size` bytes of a chunk text, which shares its chunk's count.
inline std::uintptr_t prefix(std::uintptr_t word, std::size_t size)
{
    return chunk_bit | (static_cast<std::uintptr_t>(size) << address_bits) | (word & address_mask);
}

// A copy of `text` (1 to `longest` bytes) in the chunk being filled, counted once; 0 when it
// cannot have one (no memory for a chunk, or one beyond the addresses a word holds), and the
// caller keeps the text in a block as before.
std::uintptr_t put(std::string_view text);
// Another count for the chunk of a text's word.
void retain(std::uintptr_t word);
// One count less; the chunk goes with its last.
void release(std::uintptr_t word);

}
