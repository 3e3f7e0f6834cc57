#include "assets/png.hpp"

#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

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

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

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

// Decodes whatever source `ctx` has been given, every row and every check to
// the end of the stream. Pixels are kept in `pixels` when it is given and the
// image is within the pixel limit; otherwise rows go one by one into a single
// scratch row, so an oversized image, or one only checked, is never held.
PngSize decode(spng_ctx* ctx, std::vector<std::uint8_t>* pixels) {
    set_limits(ctx);
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx, &ihdr));
    std::size_t length = 0;
    check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &length));
    const bool within_limit = std::uint64_t{ihdr.width} * ihdr.height <= png_max_pixels;
    const bool keep = pixels && within_limit;

    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t>& target = keep ? *pixels : scratch;
    const std::size_t row_length = std::size_t{ihdr.width} * 4;
    check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    target.resize(keep ? length : row_length);
    for (;;) {
        spng_row_info info{};
        int code = spng_get_row_info(ctx, &info);
        if (code == SPNG_EOI) break;
        check(code);
        std::uint8_t* row = keep ? target.data() + std::size_t{info.row_num} * row_length : target.data();
        code = spng_decode_row(ctx, row, row_length);
        if (code == SPNG_EOI) break;
        check(code);
    }
    if (!within_limit) throw core::Error("PNG exceeds 4096px");
    return {ihdr.width, ihdr.height};
}

RgbaImage decode_image(spng_ctx* ctx) {
    RgbaImage image;
    const PngSize size = decode(ctx, &image.pixels);
    image.width = size.width;
    image.height = size.height;
    return image;
}

bool has_png_extension(const std::filesystem::path& path) {
    return core::ascii_upper(path.extension().native()) == ".PNG";
}

// A PNG file ready to decode: a regular file, opened, carrying the PNG
// extension.
File open_png(const std::filesystem::path& path) {
    core::RegularFile regular = core::open_regular(path);
    File file(::fdopen(regular.fd.get(), "rb"));
    if (!file) throw core::Error(core::system_message(errno));
    regular.fd.release();  // the stream closes it now
    if (!has_png_extension(path)) throw core::Error("mod artwork must be PNG");
    return file;
}

Context file_context(std::FILE* file) {
    Context ctx = new_context(0);
    check(spng_set_png_file(ctx.get(), file));
    return ctx;
}

// The whole file when it holds at most png_max_alloc bytes, or nothing. Read
// beside the stream, which stays at its start.
std::optional<std::vector<std::uint8_t>> whole_file(std::FILE* file) {
    const int fd = fileno(file);
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > png_max_alloc) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

RgbaImage checked_png(const std::filesystem::path& path) {
    const File file = open_png(path);
    return decode_image(file_context(file.get()).get());
}

PngSize checked_png_size(const std::filesystem::path& path) {
    const File file = open_png(path);
    // A plain, sound file is proven without the codec's pixel work; any
    // other goes to the codec from its first byte, which fails or succeeds
    // exactly as a full decoding does.
    if (const auto bytes = whole_file(file.get())) {
        if (const auto size = plainly_valid_png(*bytes)) return *size;
    }
    return decode(file_context(file.get()).get(), nullptr);
}

RgbaImage decode_png(std::span<const std::uint8_t> bytes) {
    // A plain picture is decoded without the codec's general row handling,
    // which took most of the time; the codec decodes any other.
    if (auto image = plain_png_image(bytes)) return std::move(*image);
    const Context ctx = new_context(0);
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
    return decode_image(ctx.get());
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
