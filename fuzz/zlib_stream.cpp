// Any bytes as a zlib stream for the proving inflater. Whatever it proves,
// zlib inflates to the same bytes with its checksum checked, and a taker
// that stops before the last piece never proves it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/inflate.hpp"
#include "check.hpp"
#include "synthetic/bytes.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t max_output = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> stream(data, size);
    Bytes windowed;
    const bool proven = assets::inflate_proven(stream, [&](std::span<const std::uint8_t> piece) {
        windowed.insert(windowed.end(), piece.begin(), piece.end());
        return windowed.size() <= max_output;
    });
    if (proven) {
        const std::optional<Bytes> reference = synthetic::zlib_inflate(stream, max_output);
        check(reference && *reference == windowed);
        if (!windowed.empty()) {
            std::size_t taken = 0;
            check(!assets::inflate_proven(stream, [&](std::span<const std::uint8_t> piece) {
                taken += piece.size();
                return taken < windowed.size();
            }));
        }
    }
    return 0;
}
