// AGX frame bytes into a delta frame. The first input byte chooses whether
// the frame carries a fill byte. A frame that decodes must write back to
// bytes that decode to the same frame, and painting it must leave its last
// span's pixels in place.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cinematics/delta_frame.hpp"

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint64_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> encode(const cinematics::DeltaFrame& frame) {
    std::vector<std::uint8_t> out;
    if (frame.fill) out.push_back(*frame.fill);
    for (const auto& span : frame.spans) {
        put_u16(out, 1);
        put_u16(out, 0);
        put_u16(out, span.offset);
        put_u16(out, span.pixels.size());
        out.insert(out.end(), span.pixels.begin(), span.pixels.end());
    }
    out.insert(out.end(), cinematics::span_header_size, 0);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool has_fill = (data[0] & 1) != 0;
    cinematics::DeltaFrame frame;
    try {
        frame = cinematics::DeltaFrame::decode({data + 1, size - 1}, has_fill);
    } catch (const core::Error&) {
        return 0;
    }
    if (frame.fill.has_value() != has_fill) __builtin_trap();
    for (const auto& span : frame.spans) {
        if (span.pixels.empty() || span.offset + span.pixels.size() > cinematics::picture_pixels) __builtin_trap();
    }
    if (!(cinematics::DeltaFrame::decode(encode(frame), has_fill) == frame)) __builtin_trap();

    assets::Sprite picture{cinematics::picture_width, cinematics::picture_height,
                           std::vector<std::uint16_t>(cinematics::picture_pixels, 256)};
    frame.apply(picture);
    if (frame.spans.empty()) {
        for (const auto v : picture.pixels) {
            if (v != (has_fill ? *frame.fill : 256)) __builtin_trap();
        }
    } else {
        const auto& last = frame.spans.back();
        for (std::size_t i = 0; i < last.pixels.size(); ++i) {
            if (picture.pixels[last.offset + i] != last.pixels[i]) __builtin_trap();
        }
    }
    return 0;
}
