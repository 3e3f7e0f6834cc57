#pragma once

#include <string>

#include "core/error.hpp"
#include "support/bytes.hpp"

// The text of the core::Error that `body` throws, or "ok" when it returns.
template <typename Body>
std::string failure_of(Body&& body) {
    try {
        body();
    } catch (const core::Error& error) {
        return error.what();
    }
    return "ok";
}

// One row of a decoder's failure table: bytes in, message (or "ok") out.
struct BytesCase {
    std::string name;
    test_support::Bytes bytes;
    std::string expected;
};
