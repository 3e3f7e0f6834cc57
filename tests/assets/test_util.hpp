#pragma once

#include <string>

#include "support/bytes.hpp"
#include "support/failure.hpp"

// One row of a decoder's failure table: bytes in, message (or "ok") out.
struct BytesCase {
    std::string name;
    test_support::Bytes bytes;
    std::string expected;
};
