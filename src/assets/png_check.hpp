#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/png.hpp"

namespace assets {

// The size of a PNG that the codec is certain to decode in full, proven
// without producing a pixel: signature; a valid IHDR within the limits
// (grey, RGB, palette, grey with alpha or RGBA, not interlaced, at most
// png_max_pixels); for a palette, a PLTE with an entry for every index of
// its bit depth; then only IDAT chunks and a final IEND ending the bytes,
// every chunk checksum right; and a zlib stream that inflates to exactly
// the image's scanlines, each with a known filter type, and ends on its
// Adler-32 with the last IDAT byte. Anything else, valid or not, gives
// nothing: only the codec itself says what is wrong with a file, and it
// decodes such files as before.
std::optional<PngSize> plainly_valid_png(std::span<const std::uint8_t> bytes);

// The RGBA pixels of a PNG that plainly_valid_png proves and whose samples
// (or palette indices) are 8 bits, exactly as the codec decodes them; nothing for any other file,
// which the codec then decodes.
std::optional<RgbaImage> plain_png_image(std::span<const std::uint8_t> bytes);

// The same into `pixels`, whose memory serves again; the image takes it. For
// any other file it keeps its memory, its contents undefined.
std::optional<RgbaImage> plain_png_image(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& pixels);

// Whether the zlib stream of the IDAT chunks reads to its end with its
// Adler-32 right, as zlib reads it, for bytes the codec has decoded. The
// codec stops once the image's rows are complete, so a stream damaged past
// that point passes it. The chunks are walked by their lengths alone, as far
// as the first chunk after the IDATs or the end of the bytes, so a missing
// IEND or bytes after it change nothing. A stream whose output passes
// png_max_alloc fails: no image within the limits has that much, and the
// rest of a stream is not read without end.
bool idat_stream_intact(std::span<const std::uint8_t> bytes);

}  // namespace assets
