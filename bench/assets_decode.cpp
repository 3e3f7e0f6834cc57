// Decoding speed of the game's formats and of PNG artwork mapping.
#include <benchmark/benchmark.h>

#include "assets/catalog.hpp"
#include "assets/enemy_library.hpp"
#include "assets/level.hpp"
#include "assets/palette.hpp"
#include "assets/png.hpp"
#include "assets/sprite.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/writers.hpp"

namespace {

using synthetic::Bytes;

// The picture holds each index 0 to 255 in turn, since the cast keeps only the low byte of i;
// 64000 pixels give 250 rounds of that cycle.
void RawPicture320x200(benchmark::State& state) {
    Bytes indices(320 * 200);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i);
    // The bytes are built once, outside the timing, so each iteration measures only
    // Sprite::decode.
    const auto bytes = synthetic::raw_picture(320, 200, indices);
    for (auto _ : state) benchmark::DoNotOptimize(assets::Sprite::decode(bytes));
    // The throughput counts the encoded input, header included, not the 64000 decoded pixels.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(RawPicture320x200);

void SpanPicture320x200(benchmark::State& state) {
    // Four spans of 40 pixels per row.
    std::vector<synthetic::PictureSpan> spans;
    for (std::int32_t y = 0; y < 200; ++y) {
        // x takes 0, 80, 160 and 240, so each 40-pixel run of index 7 leaves a 40-pixel gap after
        // it; 200 rows give 800 spans.
        for (std::int32_t x = 0; x < 320; x += 80) spans.push_back(synthetic::span_at(x, y, Bytes(40, 7)));
    }
    const auto bytes = synthetic::span_picture(320, 200, spans);
    for (auto _ : state) benchmark::DoNotOptimize(assets::Sprite::decode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(SpanPicture320x200);

// A 256 x 256 image with state.range(0) distinct colours.
void PngMapping256(benchmark::State& state) {
    const auto colours = static_cast<std::uint32_t>(state.range(0));
    assets::RgbaImage image{256, 256, Bytes(256 * 256 * 4)};
    for (std::uint32_t i = 0; i < 256 * 256; ++i) {
        // The index i modulo the colour count is multiplied by a fixed constant in unsigned 32-bit
        // arithmetic, whose wrap is well defined, and bits 8 to 31 become red, green and blue; the
        // low byte is dropped. With 16 there are at most 16 values of c.
        const std::uint32_t c = (i % colours) * 2654435761u;
        image.pixels[4 * i] = static_cast<std::uint8_t>(c >> 8);
        image.pixels[4 * i + 1] = static_cast<std::uint8_t>(c >> 16);
        image.pixels[4 * i + 2] = static_cast<std::uint8_t>(c >> 24);
        image.pixels[4 * i + 3] = 255;
    }
    assets::Palette palette{};
    // The cast keeps the low byte of i * 37: for i = 7, 259 becomes 3.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 37);
    for (auto _ : state) benchmark::DoNotOptimize(assets::Sprite::from_rgba(image, palette));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 256 * 256));
}
// 65536 equals 256 * 256, so at that argument every pixel gets its own index.
BENCHMARK(PngMapping256)->Arg(16)->Arg(4096)->Arg(65536);

// The worst picture for palette mapping: 2048 x 2048 pixels of distinct
// colours (red and green from the low bits of x and y, blue from their high
// bits), as an RGB PNG of a few dozen kilobytes.
synthetic::PngImage distinct_colours_2048() {
    synthetic::PngImage png;
    png.width = 2048;
    png.height = 2048;
    // Colour type 2 is the PNG standard's truecolour without alpha, so data holds three bytes per
    // pixel, pushed in red, green, blue order.
    png.color_type = 2;
    png.data.reserve(std::size_t{2048} * 2048 * 3);
    for (std::uint32_t y = 0; y < 2048; ++y) {
        for (std::uint32_t x = 0; x < 2048; ++x) {
            png.data.push_back(static_cast<std::uint8_t>(x));
            png.data.push_back(static_cast<std::uint8_t>(y));
            // x >> 8 and y >> 8 each lie in 0 to 7 and fill bits 0 to 2 and 3 to 5: for x = 300, y
            // = 600 blue is 1 | 2 << 3 = 17. Together with the low bytes every (x, y) gets its own
            // triple.
            png.data.push_back(static_cast<std::uint8_t>((x >> 8) | (y >> 8) << 3));
        }
    }
    return png;
}

// The game palette of the synthetic game data.
assets::Palette game_palette() { return assets::decode_palette(synthetic::GamePalette().bytes()); }

void PngMappingDistinct2048(benchmark::State& state) {
    // Encoding and decoding happen once here, so the loop times only the palette mapping.
    const auto image = assets::decode_png(distinct_colours_2048().bytes());
    const auto palette = game_palette();
    for (auto _ : state) benchmark::DoNotOptimize(assets::Sprite::from_rgba(image, palette));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2048 * 2048));
}
BENCHMARK(PngMappingDistinct2048)->Unit(benchmark::kMillisecond);

// The same picture from its file: decoding and mapping.
void PngFileDistinct2048(benchmark::State& state) {
    const synthetic::TempDir dir;
    const auto path = dir.path() / "distinct.png";
    const auto bytes = distinct_colours_2048().bytes();
    // The file is written once; each iteration then opens, decodes and maps it through
    // Sprite::png.
    synthetic::write_file(path, bytes);
    const auto palette = game_palette();
    for (auto _ : state) benchmark::DoNotOptimize(assets::Sprite::png(path, palette));
    // This reports the size of the compressed file, not a rate.
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(PngFileDistinct2048)->Unit(benchmark::kMillisecond);

void PngDecode256(benchmark::State& state) {
    const auto png = synthetic::solid_png(256, 256, {10, 20, 30, 255});
    for (auto _ : state) benchmark::DoNotOptimize(assets::decode_png(png));
}
BENCHMARK(PngDecode256);

void LevelFile(benchmark::State& state) {
    synthetic::LevelFile level;
    // The 200 spawns are value-initialised, so only their count varies the file size.
    level.spawns.resize(200);
    const auto bytes = level.bytes();
    for (auto _ : state) benchmark::DoNotOptimize(assets::LegacyMap::decode(bytes));
}
BENCHMARK(LevelFile);

void EnemyLibrary64(benchmark::State& state) {
    const auto bytes = synthetic::enemy_library(std::vector<synthetic::EnemyRecord>(64));
    for (auto _ : state) benchmark::DoNotOptimize(assets::LegacyEnemy::library(bytes));
}
BENCHMARK(EnemyLibrary64);

// Opening resolves every listed path once.
void CatalogOpen1000(benchmark::State& state) {
    synthetic::GameData data;
    for (std::uint32_t id = 0; id < 1000; ++id) {
        // id % 10 spreads the files over ten directories, 100 each, each file one byte long.
        data.add(id, "dir" + std::to_string(id % 10) + "/f" + std::to_string(id) + ".bin", Bytes{1});
    }
    const auto root = data.write();
    // The catalog is opened anew in every iteration, so all 1000 paths are resolved each time.
    for (auto _ : state) benchmark::DoNotOptimize(assets::Catalog::open(root));
}
BENCHMARK(CatalogOpen1000);

}  // namespace
