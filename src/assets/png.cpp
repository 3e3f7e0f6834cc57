#include "assets/png.hpp"

#include <spng.h>

#include <algorithm>
#include <array>
#include <memory>

#include "assets/png_check.hpp"
#include "assets/sprite.hpp"
#include "core/read_file.hpp"
#include "core/text.hpp"

namespace assets {

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

void check(int code) {
    if (code != 0) throw core::Error(spng_strerror(code));
}

Context new_context(int flags) {
    Context ctx(spng_ctx_new(flags));
    if (!ctx) throw core::Error("PNG codec could not start");
    return ctx;
}

void set_limits(spng_ctx* ctx) {
    check(spng_set_image_limits(ctx, png_max_side, png_max_side));
    check(spng_set_chunk_limits(ctx, png_max_alloc, png_max_alloc));
}

// Decodes `bytes` with the codec, every row, then reads the image data's
// zlib stream to its end: the codec stops once the rows are complete, so a
// stream damaged after that point (its checksum, or bytes of output past
// the rows) would pass it with whatever pixels it gave. Such a stream fails
// with the codec's text for a damaged stream found before the rows end.
// Pixels are kept in `pixels` (whose memory serves again) when it is given
// and the image is within the pixel limit; otherwise rows go one by one into
// a single scratch row, so an oversized image, or one only checked, is never
// held.
PngSize decode(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* pixels) {
    const Context ctx = new_context(0);
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
    set_limits(ctx.get());
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr));
    std::size_t length = 0;
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length));
    const bool within_limit = std::uint64_t{ihdr.width} * ihdr.height <= png_max_pixels;
    const bool keep = pixels && within_limit;

    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t>& target = keep ? *pixels : scratch;
    const std::size_t row_length = std::size_t{ihdr.width} * 4;
    check(spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    // A kept image grows to each row as it comes, so rows are cleared only
    // just before they are written (an interlaced image's later passes come
    // back to rows already there); rows never reached stay zero.
    target.clear();
    target.reserve(keep ? length : row_length);
    if (!keep) target.resize(row_length);
    for (;;) {
        spng_row_info info{};
        int code = spng_get_row_info(ctx.get(), &info);
        if (code == SPNG_EOI) break;
        check(code);
        std::uint8_t* row = target.data();
        if (keep) {
            const std::size_t at = std::size_t{info.row_num} * row_length;
            if (target.size() < at + row_length) target.resize(at + row_length);
            row = target.data() + at;
        }
        code = spng_decode_row(ctx.get(), row, row_length);
        if (code == SPNG_EOI) break;
        check(code);
    }
    if (keep) target.resize(length);
    if (!within_limit) throw core::Error("PNG exceeds 4096px");
    if (!idat_stream_intact(bytes)) check(SPNG_EIDAT_STREAM);
    return {ihdr.width, ihdr.height};
}

RgbaImage decode_image(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> pixels = {}) {
    RgbaImage image{0, 0, std::move(pixels)};
    const PngSize size = decode(bytes, &image.pixels);
    image.width = size.width;
    image.height = size.height;
    return image;
}

bool has_png_extension(const std::filesystem::path& path) {
    return core::ascii_upper(path.extension().native()) == ".PNG";
}

// A PNG file's bytes: a regular file, opened, carrying the PNG extension,
// and no larger than the codec may allocate, with the codec's text for its
// limits otherwise (the codec decodes from these bytes, and the image
// data's stream is read again from them).
std::vector<std::uint8_t> png_file(const std::filesystem::path& path) {
    const auto too_large = [] { return core::Error(spng_strerror(SPNG_ECHUNK_LIMITS)); };
    std::vector<std::uint8_t> bytes = core::read_file(
        path,
        [&](std::uint64_t size) {
            if (!has_png_extension(path)) throw core::Error("mod artwork must be PNG");
            if (size > png_max_alloc) throw too_large();
        },
        png_max_alloc + 1);
    if (bytes.size() > png_max_alloc) throw too_large();
    return bytes;
}

}  // namespace

RgbaImage checked_png(const std::filesystem::path& path) { return decode_image(png_file(path)); }

PngSize checked_png_size(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = png_file(path);
    // A plain, sound file is proven without the codec's pixel work; any
    // other goes to the codec from its first byte, which fails or succeeds
    // exactly as a full decoding does.
    if (const auto size = plainly_valid_png(bytes)) return *size;
    return decode(bytes, nullptr);
}

RgbaImage decode_png(std::span<const std::uint8_t> bytes) { return decode_png(bytes, {}); }

RgbaImage decode_png(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> pixels) {
    // A plain picture is decoded without the codec's general row handling,
    // which took most of the time; the codec decodes any other.
    if (auto image = plain_png_image(bytes, pixels)) return std::move(*image);
    return decode_image(bytes, std::move(pixels));
}

PngSize png_size(std::span<const std::uint8_t> bytes) {
    const Context ctx = new_context(0);
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
    set_limits(ctx.get());
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx.get(), &ihdr));
    return {ihdr.width, ihdr.height};
}

bool has_png_signature(std::span<const std::uint8_t> bytes) {
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

std::vector<std::uint8_t> encode_png(const RgbaImage& image) {
    const Context ctx = new_context(SPNG_CTX_ENCODER);
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr ihdr{};
    ihdr.width = image.width;
    ihdr.height = image.height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    check(spng_set_ihdr(ctx.get(), &ihdr));
    check(spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                            SPNG_ENCODE_FINALIZE));
    std::size_t size = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &error), &std::free);
    check(error);
    const auto* data = static_cast<const std::uint8_t*>(buffer.get());
    return std::vector<std::uint8_t>(data, data + size);
}

}  // namespace assets
