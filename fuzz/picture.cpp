// Game picture bytes into a sprite: a decoded sprite written again as spans
// of its opaque runs decodes to itself, and, when it has no transparent
// pixel, so does the raw picture of its pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "check.hpp"
#include "assets/sprite.hpp"
#include "synthetic/writers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    assets::Sprite sprite;
    try {
        sprite = assets::Sprite::decode({data, size});
    } catch (const core::Error&) {
        return 0;
    }
    const auto width = static_cast<std::int32_t>(sprite.width);
    const auto height = static_cast<std::int32_t>(sprite.height);
    std::vector<synthetic::PictureSpan> spans;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint16_t* row = &sprite.pixels[static_cast<std::size_t>(y) * sprite.width];
        for (std::int32_t x = 0; x < width;) {
            if (row[x] == assets::transparent) {
                ++x;
                continue;
            }
            std::vector<std::uint8_t> run;
            const std::int32_t start = x;
            for (; x < width && row[x] != assets::transparent; ++x) run.push_back(static_cast<std::uint8_t>(row[x]));
            spans.push_back(synthetic::span_at(start, y, std::move(run)));
        }
    }
    check(assets::Sprite::decode(synthetic::span_picture(width, height, spans)) == sprite);
    if (std::none_of(sprite.pixels.begin(), sprite.pixels.end(), [](std::uint16_t v) { return v > 255; })) {
        const std::vector<std::uint8_t> indices(sprite.pixels.begin(), sprite.pixels.end());
        check(assets::Sprite::decode(synthetic::raw_picture(width, height, indices)) == sprite);
    }
    return 0;
}
