/*
 * Decodes one AGX frame from raw bytes into an optional fill byte and a list of spans, then paints
 * those onto a 320x200 picture. decode moves a cursor through the bytes: the fill byte if asked
 * for, then pairs of an 8-byte span header and its pixel bytes, until a header whose first word is
 * zero. apply checks the canvas and every span's bounds before writing, so a throw leaves the
 * picture as it was. It then paints the fill and the spans in file order, so later spans overwrite
 * earlier ones.
 */
#include "cinematics/delta_frame.hpp"

#include <algorithm>

#include "assets/fields.hpp"
#include "core/error.hpp"

namespace cinematics {

DeltaFrame DeltaFrame::decode(std::span<const std::uint8_t> bytes, bool has_fill) {
    DeltaFrame frame;
    std::size_t pos = 0;
    if (has_fill) {
        if (bytes.empty()) throw core::Error("missing cinematic fill byte");
        frame.fill = bytes[0];
        pos = 1;
    }
    for (;;) {
        // pos never exceeds bytes.size(), so this subtraction cannot wrap. All eight header bytes
        // must be present, even for the terminating header.
        if (bytes.size() - pos < span_header_size) throw core::Error("truncated AGX span header");
        if (assets::u16_at(bytes, pos) == 0) return frame;
        // The word at pos + 2 is skipped. The offset is widened so the sum below is exact: offset
        // 63990 with length 20 gives 64010 and is refused.
        const std::uint64_t offset = assets::u16_at(bytes, pos + 4);
        const std::size_t length = assets::u16_at(bytes, pos + 6);
        if (length == 0 || offset + length > picture_pixels) throw core::Error("AGX span exceeds 320x200 canvas");
        pos += span_header_size;
        if (bytes.size() - pos < length) throw core::Error("truncated AGX span pixels");
        // Checked before the push, so at most max_spans spans are kept and the next one throws.
        if (frame.spans.size() == max_spans) throw core::Error("too many AGX spans");
        const auto run = bytes.subspan(pos, length);
        frame.spans.push_back({offset, {run.begin(), run.end()}});
        pos += length;
    }
}

void DeltaFrame::apply(assets::Sprite& picture) const {
    if (picture.width != picture_width || picture.height != picture_height || picture.pixels.size() != picture_pixels) {
        throw core::Error("AGX requires original 320x200 canvas");
    }
    // Frames built by hand are held to what decoding guarantees, before any
    // pixel changes.
    for (const Span& span : spans) {
        // The offset is compared first and the size then checked against the room left, so neither
        // side can wrap for a span built by hand.
        if (span.offset > picture_pixels || span.pixels.size() > picture_pixels - span.offset) {
            throw core::Error("AGX span exceeds 320x200 canvas");
        }
    }
    // The fill goes first so that spans land on top of it.
    if (fill) std::fill(picture.pixels.begin(), picture.pixels.end(), *fill);
    for (const Span& span : spans) {
        std::copy(span.pixels.begin(), span.pixels.end(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(span.offset));
    }
}

}  // namespace cinematics
