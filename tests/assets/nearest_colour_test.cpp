#include "assets/nearest_colour.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "assets/png.hpp"
#include "assets/sprite.hpp"
#include "synthetic/writers.hpp"

namespace {

using assets::Palette;

struct NamedPalette {
    std::string name;
    Palette palette;
};

Palette from_colours(auto colour_of) {
    Palette p{};
    for (std::size_t i = 0; i < assets::palette_colours; ++i) {
        const auto [r, g, b] = colour_of(i);
        p[3 * i] = static_cast<std::uint8_t>(r);
        p[3 * i + 1] = static_cast<std::uint8_t>(g);
        p[3 * i + 2] = static_cast<std::uint8_t>(b);
    }
    return p;
}

// Palettes that stress the cells: spread, on a line, crowded into one cell,
// on cell borders, repeated entries (each repeat at a later index than its
// first), and reserved entries equal to colours that must not choose them.
std::vector<NamedPalette> palettes() {
    std::mt19937 random(27);
    auto byte = [&] { return static_cast<int>(random() & 0xFF); };
    std::vector<NamedPalette> out;
    out.push_back({"game", assets::decode_palette(synthetic::GamePalette().bytes())});
    out.push_back({"random", from_colours([&](std::size_t) { return std::array{byte(), byte(), byte()}; })});
    out.push_back({"line", from_colours([](std::size_t i) {
                       const int v = static_cast<int>(i * 37);
                       return std::array{v & 0xFF, (v + 37) & 0xFF, (v + 74) & 0xFF};
                   })});
    out.push_back({"crowded", from_colours([&](std::size_t) {
                       return std::array{120 + byte() % 8, 64 + byte() % 8, 200 + byte() % 8};
                   })});
    out.push_back({"borders", from_colours([&](std::size_t) {
                       auto border = [&] { return (byte() & ~7) + ((random() & 1) ? 7 : 0); };
                       return std::array{border(), border(), border()};
                   })});
    std::vector<std::array<int, 3>> few(24);
    for (auto& c : few) c = {byte(), byte(), byte()};
    out.push_back({"repeated", from_colours([&](std::size_t) { return few[random() % few.size()]; })});
    // Pairs that tie at a cell's corner: the lower index lies beyond the
    // corner, the higher one at the cell's opposite corner.
    out.push_back({"corner ties", from_colours([&](std::size_t i) {
                       static std::array<int, 3> corner;
                       auto edge = [&] { return 8 * (1 + byte() % 30) + 7; };
                       if (i % 2 == 0) corner = {edge(), edge(), edge()};
                       const int d = i % 2 == 0 ? 7 : -7;
                       return std::array{corner[0] + d, corner[1] + d, corner[2] + d};
                   })});
    out.push_back({"one colour", from_colours([](std::size_t) { return std::array{90, 90, 90}; })});
    Palette reserved = from_colours([](std::size_t i) {
        const int v = static_cast<int>(i);
        return i < assets::mappable_colours ? std::array{v, 255 - v, v / 2} : std::array{0, 0, 255};
    });
    out.push_back({"reserved", reserved});
    return out;
}

class ColourCellsOn : public testing::TestWithParam<std::size_t> {
protected:
    const NamedPalette& named() const {
        static const std::vector<NamedPalette> all = palettes();
        return all.at(GetParam());
    }
};

// Answers of `cells` that differ from the plain search over `palette`.
std::size_t wrong_answers(assets::ColourCells& cells, const assets::Palette& palette) {
    std::size_t wrong = 0;
    // The corners of every cell of 8: the first and last value of each eighth
    // of every axis, where a cell's bounds decide.
    auto corner = [](int k) { return static_cast<std::uint8_t>(k / 2 * 8 + k % 2 * 7); };
    for (int r = 0; r < 64; ++r) {
        for (int g = 0; g < 64; ++g) {
            for (int b = 0; b < 64; ++b) {
                wrong += cells(corner(r), corner(g), corner(b)) !=
                         assets::nearest_colour(palette, corner(r), corner(g), corner(b));
            }
        }
    }
    std::mt19937 random(1);
    for (int i = 0; i < 20000; ++i) {
        const auto c = random();
        const auto cr = static_cast<std::uint8_t>(c), cg = static_cast<std::uint8_t>(c >> 8),
                   cb = static_cast<std::uint8_t>(c >> 16);
        wrong += cells(cr, cg, cb) != assets::nearest_colour(palette, cr, cg, cb);
    }
    return wrong;
}

TEST_P(ColourCellsOn, AnswerAsThePlainSearchDoes) {
    const auto& [name, palette] = named();
    assets::ColourCells cells(palette);
    EXPECT_EQ(wrong_answers(cells, palette), 0u) << name;
}

// Started over after another palette filled every cell, nothing of that
// palette's lists answers for the new one.
TEST_P(ColourCellsOn, StartedOverAnswerAsThePlainSearchDoes) {
    const auto& [name, palette] = named();
    const assets::Palette other = palettes().at((GetParam() + 1) % palettes().size()).palette;
    assets::ColourCells cells(other);
    for (int r = 0; r < 256; r += 4) {
        for (int g = 0; g < 256; g += 4) {
            for (int b = 0; b < 256; b += 4) {
                cells(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
            }
        }
    }
    cells.reset(palette);
    EXPECT_EQ(wrong_answers(cells, palette), 0u) << name;
}

// A picture of more colours than are searched plainly, with repeats and
// transparent pixels, maps pixel by pixel as the plain search does.
TEST_P(ColourCellsOn, PictureOfManyColoursMapsAsThePlainSearch) {
    const auto& [name, palette] = named();
    std::mt19937 random(2);
    constexpr std::uint32_t side = 128;
    assets::RgbaImage image{side, side, synthetic::Bytes(std::size_t{side} * side * 4)};
    for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
        const std::uint32_t c = random() % 3 == 0 ? random() % 64 : random();  // some colours often
        image.pixels[4 * i] = static_cast<std::uint8_t>(c);
        image.pixels[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        image.pixels[4 * i + 2] = static_cast<std::uint8_t>(c >> 16);
        image.pixels[4 * i + 3] = static_cast<std::uint8_t>(random() % 8 == 0 ? 127 : 128 + random() % 128);
    }
    const auto sprite = assets::Sprite::from_rgba(image, palette);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < sprite.pixels.size(); ++i) {
        const std::uint8_t* px = &image.pixels[4 * i];
        const std::uint16_t expected =
            px[3] < 128 ? assets::transparent : assets::nearest_colour(palette, px[0], px[1], px[2]);
        wrong += sprite.pixels[i] != expected;
    }
    EXPECT_EQ(wrong, 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Palettes, ColourCellsOn, testing::Range<std::size_t>(0, palettes().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name = palettes().at(info.param).name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
