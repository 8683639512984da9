#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

using sha256_digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of bytes that may come in pieces of any size.
class sha256 {
public:
    sha256();
    void feed(std::string_view bytes);
    // The digest of everything fed; the object is spent afterwards.
    sha256_digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_ {};
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};

sha256_digest sha256_of(std::string_view bytes);

}
