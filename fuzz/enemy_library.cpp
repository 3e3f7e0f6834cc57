// Enemy library bytes into records.
#include <cstddef>
#include <cstdint>

#include "assets/enemy_library.hpp"

// Records are discarded; catching only core::Error lets any other exception terminate the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        assets::LegacyEnemy::library({data, size});
    } catch (const core::Error&) {
    }
    return 0;
}
