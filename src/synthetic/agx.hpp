#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "synthetic/bytes.hpp"

// Writers of AGX animation frames, field by field. A frame starts valid;
// tests change single fields to build broken ones.
namespace synthetic {

struct AgxSpan {
    AgxSpan(std::uint16_t offset, Bytes pixels, std::uint16_t marker = 1, std::optional<std::uint16_t> length = {})
        : offset(offset), pixels(std::move(pixels)), marker(marker), length(length) {}

    std::uint16_t offset = 0;
    Bytes pixels;
    std::uint16_t marker = 1;              // any value but 0 marks a span
    std::optional<std::uint16_t> length;  // defaults to pixels.size()
};

struct AgxFrame {
    AgxFrame() = default;
    AgxFrame(std::optional<std::uint8_t> fill, std::vector<AgxSpan> spans, bool terminated = true, Bytes trailing = {})
        : fill(fill), spans(std::move(spans)), terminated(terminated), trailing(std::move(trailing)) {}

    std::optional<std::uint8_t> fill;  // written first when present
    std::vector<AgxSpan> spans;
    bool terminated = true;  // ends with a full terminating header
    Bytes trailing;          // after the terminator

    Bytes bytes() const;
};

// A first frame (with fill) or a later frame of a 320 x 200 animation with
// one span per row band: `bands` horizontal runs, each `run` pixels of colour
// `colour` + band, starting at column `column` of rows 10, 30, 50, ...
AgxFrame agx_bands(std::optional<std::uint8_t> fill, std::size_t bands, std::uint16_t column, std::uint16_t run,
                   std::uint8_t colour);

}  // namespace synthetic
