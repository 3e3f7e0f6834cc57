/*
 * Checks core::Error's context chain and core::with_context. with_context calls its message
 * builder only when the wrapped call throws, then adds that text as outer context.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Error, ChainIsOutermostFirstJoinedByColon) {
    core::Error error("truncated 16-bit field");
    error.context("level file \"LEVEL1.DAT\"").context("sector 1 wave 2");
    EXPECT_STREQ(error.what(), "sector 1 wave 2: level file \"LEVEL1.DAT\": truncated 16-bit field");
    EXPECT_EQ(error.message(), "sector 1 wave 2");
    EXPECT_EQ(error.root_cause(), "truncated 16-bit field");
    EXPECT_EQ(error.chain().size(), 3u);
}

TEST(Error, WithContextAddsOnlyOnFailure) {
    int built = 0;
    // A callable, not a string, so the counter can show the context text is built lazily.
    auto outer = [&] { ++built; return std::string("outer"); };
    EXPECT_EQ(core::with_context(outer, [] { return 7; }), 7);
    EXPECT_EQ(built, 0);
    try {
        core::with_context(outer, []() -> int { throw core::Error("inner"); });
        FAIL() << "no error";
    } catch (const core::Error& error) {
        EXPECT_STREQ(error.what(), "outer: inner");
    }
    EXPECT_EQ(built, 1);
}

}  // namespace
