// Demo recording bytes into frames.
#include <cstddef>
#include <cstdint>

#include "assets/demo.hpp"

// Decoded frames are discarded; only core::Error is caught, so any other exception terminates the
// run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        assets::decode_demo({data, size});
    } catch (const core::Error&) {
    }
    return 0;
}
