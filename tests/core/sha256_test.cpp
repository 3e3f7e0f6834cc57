#include "core/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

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
    // A finish with nothing since the last one is the empty input's digest.
    EXPECT_EQ(hasher.finish(), core::sha256(std::string_view{}));
    EXPECT_EQ(core::Sha256().finish(), core::sha256(std::string_view{}));
}

}  // namespace
