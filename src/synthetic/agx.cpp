/*
 * Writes AGX frames in a fixed byte order and builds test frames of horizontal bands. The order is
 * the optional fill byte, then one header and its pixels per span, then an optional terminator,
 * then any trailing bytes.
 */
#include "synthetic/agx.hpp"

namespace synthetic {

Bytes AgxFrame::bytes() const {
    ByteWriter out;
    if (fill) out.u8(*fill);
    for (const AgxSpan& span : spans) {
        // Each span header is four words: the marker, a zero word, the offset and the length.
        out.u16(span.marker).u16(0).u16(span.offset);
        out.u16(span.length.value_or(static_cast<std::uint16_t>(span.pixels.size()))).bytes(span.pixels);
    }
    if (terminated) out.u16(0).zeros(6);
    out.bytes(trailing);
    return out.take();
}

AgxFrame agx_bands(std::optional<std::uint8_t> fill, std::size_t bands, std::uint16_t column, std::uint16_t run,
                   std::uint8_t colour) {
    AgxFrame frame(fill, {});
    for (std::size_t b = 0; b < bands; ++b) {
        const auto row = static_cast<std::uint16_t>(10 + 20 * b);
        // Each band starts at 320 times its row plus the column; band 1 at column 5 lies on row
        // 30, at offset 9605.
        frame.spans.emplace_back(static_cast<std::uint16_t>(320 * row + column),
                                 Bytes(run, static_cast<std::uint8_t>(colour + b)));
    }
    return frame;
}

}  // namespace synthetic
