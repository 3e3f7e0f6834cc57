// Any bytes as a zlib stream for the proving inflater. Whatever it proves,
// zlib inflates to the same bytes with its checksum checked; written whole
// into a buffer, the output is the same as through the window, and a buffer
// a byte too small for a proven output never proves more.
#include <algorithm>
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
    static Bytes buffer(max_output + 1 + assets::inflate_room);
    std::size_t whole = 0;
    const bool proven_whole = assets::inflate_proven(
        stream,
        [&](std::span<const std::uint8_t> piece) {
            whole += piece.size();
            return true;
        },
        buffer);
    if (proven) {
        check(proven_whole && whole == windowed.size() &&
              std::equal(windowed.begin(), windowed.end(), buffer.begin()));
        const std::optional<Bytes> reference = synthetic::zlib_inflate(stream, max_output);
        check(reference && *reference == windowed);
        if (!windowed.empty()) {
            Bytes small(windowed.size() - 1 + assets::inflate_room);
            check(!assets::inflate_proven(stream, [](std::span<const std::uint8_t>) { return true; }, small));
        }
    } else {
        check(!proven_whole || whole > max_output);
    }
    return 0;
}
