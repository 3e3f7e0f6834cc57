#pragma once

#include <string>

#include "synthetic/bytes.hpp"
#include "support/failure.hpp"

// One row of a decoder's failure table: bytes in, message (or "ok") out.
struct BytesCase {
    std::string name;
    synthetic::Bytes bytes;
    std::string expected;
};
