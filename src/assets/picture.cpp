// The game's picture format: a 20-byte header (kind, 8 unread bytes, width,
// height) followed by raw indices or by span records.
#include <fmt/format.h>

#include <algorithm>

#include "assets/fields.hpp"
#include "assets/sprite.hpp"
#include "core/wrapping.hpp"

namespace assets {

namespace {

// Span records or raw pixels start here, right after the height field at 16.
constexpr std::size_t header_size = 20;
// A span record is x, y, marker and count, four bytes each, followed by count index bytes.
constexpr std::size_t span_header_size = 16;
constexpr std::int32_t kind_span_coded = 0;
constexpr std::int32_t kind_raw = 1;
constexpr std::int32_t end_marker = -1;

// Turns a wrapping offset into the format's error rather than a read from a wrapped position.
std::size_t offset_plus(std::size_t p, std::size_t n) {
    const auto sum = core::checked_add(p, n);
    if (!sum) throw core::Error("32-bit field offset overflow");
    return *sum;
}

void decode_spans(Bytes bytes, Sprite& sprite) {
    const auto width = static_cast<std::int64_t>(sprite.width);
    const auto height = static_cast<std::int64_t>(sprite.height);
    // Each span covers at least one pixel but may overwrite earlier ones, so more spans than
    // pixels are refused.
    const auto max_spans = static_cast<std::uint64_t>(width * height);
    std::uint64_t spans = 0;
    std::size_t p = header_size;
    for (;;) {
        const std::int32_t x = i32_at(bytes, p);
        const std::int32_t y = i32_at(bytes, offset_plus(p, 4));
        const std::int32_t marker = i32_at(bytes, offset_plus(p, 8));
        const std::int32_t count = i32_at(bytes, offset_plus(p, 12));
        if (marker == end_marker) return;
        const auto right = core::checked_add(x, count);
        // The span must lie within row y: width 10, x 8 and count 3 give right 11, which is
        // refused. checked_add catches x + count overflowing int32.
        if (x < 0 || y < 0 || count <= 0 || y >= height || !right || *right > width) {
            throw core::Error("invalid sprite span");
        }
        const std::size_t data = offset_plus(p, span_header_size);
        const auto n = static_cast<std::size_t>(count);
        // Compared against size - n so that data + n cannot wrap.
        if (n > bytes.size() || data > bytes.size() - n) throw core::Error("truncated sprite span");
        // With the checks above, start + n is at most width * height, inside the pixels.
        const auto start = static_cast<std::size_t>(y) * sprite.width + static_cast<std::size_t>(x);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(data), n,
                    sprite.pixels.begin() + static_cast<std::ptrdiff_t>(start));
        p = data + n;
        if (++spans > max_spans) throw core::Error("too many sprite spans");
    }
}

}  // namespace

Sprite Sprite::decode(std::span<const std::uint8_t> bytes) {
    const std::int32_t kind = i32_at(bytes, 0);
    const std::int32_t width = i32_at(bytes, 12);
    const std::int32_t height = i32_at(bytes, 16);
    // Dimensions are checked before any allocation, with the area computed in 64 bits so it cannot
    // wrap.
    if (width < 1 || width > max_picture_side || height < 1 || height > max_picture_side ||
        static_cast<std::int64_t>(width) * height > max_picture_pixels) {
        throw core::Error::format("invalid sprite dimensions {}x{}", width, height);
    }
    // Every pixel starts transparent, so pixels that no span covers stay transparent.
    Sprite sprite = blank(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    const std::size_t area = sprite.pixels.size();
    if (kind == kind_raw) {
        // Bytes past the last pixel are not read.
        if (bytes.size() < header_size + area) throw core::Error("truncated raw picture");
        std::copy_n(bytes.begin() + header_size, area, sprite.pixels.begin());
    } else if (kind == kind_span_coded) {
        decode_spans(bytes, sprite);
    } else {
        throw core::Error::format("unsupported picture type {}", kind);
    }
    return sprite;
}

Sprite Sprite::blank(std::size_t width, std::size_t height) {
    return Sprite{width, height, std::vector<std::uint16_t>(width * height, transparent)};
}

}  // namespace assets
