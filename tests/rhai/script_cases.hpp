#pragma once

#include <span>
#include <string>

#include <gtest/gtest.h>

#include "rhai/error.hpp"
#include "rhai/text.hpp"
#include "rhai/value_ops.hpp"
#include "test_engine.hpp"

// Tables of scripts with the value or the error they must give, run in an
// engine set up as the game sets it up.
namespace rhai::testing {

// A value's debug text, cut short for failure messages.
inline std::string shown(const Value& v) {
    std::string text = to_debug(v);
    if (text.size() > 200) text = text.substr(0, 200) + "...";
    return text;
}

struct ValueCase {
    const char* script;
    const char* expected;  // a script whose value must be identical (same kinds, same bits)
};

struct ErrorCase {
    const char* script;
    ErrorKind kind;
    const char* message;  // the innermost error's text without position
};

inline void expect_values(std::span<const ValueCase> cases) {
    Sandbox box;
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.script);
        Value actual;
        try {
            actual = box.run(c.script);
        } catch (const core::Error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const Value expected = box.run(c.expected);
        EXPECT_TRUE(values_identical(actual, expected)) << "got " << shown(actual) << ", expected " << c.expected;
    }
}

inline void expect_errors(std::span<const ErrorCase> cases) {
    Sandbox box;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            const Value v = box.run(c.script);
            ADD_FAILURE() << "no error, got " << shown(v);
        } catch (const ScriptError& e) {
            const ScriptError* inner = &e;
            while (inner->inner() != nullptr) inner = inner->inner();
            EXPECT_EQ(inner->kind(), c.kind) << e.what();
            EXPECT_EQ(inner->bare_message(), c.message);
        }
    }
}

}  // namespace rhai::testing
