#include "core/sha256.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(core::sha256_hex(std::string_view{}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(core::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(core::sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecesAndRestartMatchTheWhole) {
    core::Sha256 hasher;
    hasher.update("ab").update(std::string_view{}).update("c");
    EXPECT_EQ(hasher.finish(), core::sha256("abc"));
    // After finish the hasher starts over.
    hasher.update("abc");
    EXPECT_EQ(core::to_hex(hasher.finish()), core::sha256_hex("abc"));
}

core::Sha256Digest openssl_sha256(std::span<const std::uint8_t> bytes) {
    core::Sha256Digest digest{};
    unsigned length = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    return digest;
}

// Every length around the padding's block boundaries and some long ones,
// whole and in uneven pieces, on the processor's SHA instructions (where it
// has them) and on the plain code, against OpenSSL.
TEST(Sha256, MatchesOpenSslAtEveryLengthAndSplit) {
    std::vector<std::uint8_t> data(70000);
    std::uint32_t seed = 1;
    for (std::uint8_t& byte : data) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 300; ++length) lengths.push_back(length);
    for (const std::size_t length : {1000u, 4095u, 4096u, 65536u, 70000u}) lengths.push_back(length);
    for (const std::size_t length : lengths) {
        const std::span<const std::uint8_t> bytes(data.data(), length);
        const core::Sha256Digest expected = openssl_sha256(bytes);
        ASSERT_EQ(core::sha256(bytes), expected) << length;
        ASSERT_EQ(core::sha256_plain(bytes), expected) << length;
        core::Sha256 pieces;
        for (std::size_t at = 0, step = 1; at < length; at += step, step = step * 3 % 97 + 1) {
            pieces.update(bytes.subspan(at, std::min(step, length - at)));
        }
        ASSERT_EQ(pieces.finish(), expected) << length;
    }
}

}  // namespace
