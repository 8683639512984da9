#include "core/util/sha256.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/temporary_folder.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <gtest/gtest.h>

namespace {

std::string hex(const core::sha256_digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// What the coreutils tool answers for the bytes.
std::string tool_sha256(const std::string& bytes)
{
    platform::testing::temporary_folder folder;
    platform::testing::write_file(folder.file("in"), bytes);
    const std::string command = "sha256sum '" + folder.file("in") + "' > '" + folder.file("out") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return platform::testing::read_file(folder.file("out")).substr(0, 64);
}

std::string random_bytes(std::size_t length)
{
    std::mt19937 random(static_cast<unsigned>(length));
    std::string bytes(length, '\0');
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    return bytes;
}

}

TEST(Sha256, PublishedVectorsAndTheToolAgreeAtBlockAndPaddingBoundaries)
{
    EXPECT_EQ(hex(core::sha256_of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(core::sha256_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(core::sha256_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(core::sha256_of(std::string(1000000, 'a'))),
        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    for (std::size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 100003u}) {
        const std::string bytes = random_bytes(length);
        EXPECT_EQ(hex(core::sha256_of(bytes)), tool_sha256(bytes)) << length << " bytes";
    }
}

TEST(Sha256, PiecesOfAnySizeGiveTheSameDigest)
{
    const std::string bytes = random_bytes(64 * 30 + 17);
    const auto whole = core::sha256_of(bytes);
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
        core::sha256 hash;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            hash.feed(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(hash.finish(), whole) << "pieces of " << piece;
    }
}
