#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "assets/sprite.hpp"

// Small helpers shared by the synthetic set's drawn art (terrain, enemies,
// items): integer hashing, smooth noise that tiles seamlessly, and shading
// along a run of palette entries. Only +, -, *, / and sqrt are used, so the
// pictures come out the same with every compiler and library.
namespace synthetic::paint {

// A well-mixed hash of two coordinates and a seed.
std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed);
// The hash as a number in [0, 1).
double unit(std::int32_t x, std::int32_t y, std::uint32_t seed);

// Smooth value noise in [0, 1] on a lattice of `cell` pixels; with a
// `period` (a multiple of `cell`) it repeats every `period` pixels in both
// directions, so a tile drawn with it joins itself on every side. A
// non-zero `inner` changes the lattice off the period's border lines only:
// tiles of different `inner` still join each other.
double noise(double x, double y, std::int32_t cell, std::uint32_t seed, std::int32_t period = 0,
             std::uint32_t inner = 0);
// Two octaves of `noise`, weighted 2 : 1.
double fractal(double x, double y, std::int32_t cell, std::uint32_t seed, std::int32_t period = 0,
               std::uint32_t inner = 0);

// Whether (x, y) lies inside the polygon of `corners` (even-odd rule).
bool inside_polygon(std::span<const std::pair<double, double>> corners, double x, double y);

// Entry k (clamped to the run) of `count` palette entries from `first`.
struct Run {
    std::uint16_t first = 0;
    std::uint16_t count = 1;
    std::uint16_t at(std::int32_t k) const;
};

// A sprite built from parts (hull, wings, canopy...), each shaded along its
// own run: lit along its top and left edges, darker along its bottom and
// right, the whole ringed with an outline. Shapes test pixel centres. Drawn
// at a `scale` above 1 the picture has that many pixels to each unit of the
// coordinates: the same figure in finer detail, for HD art.
class Figure {
public:
    Figure(std::size_t width, std::size_t height, std::int32_t scale = 1)
        : Figure(width, height, width * static_cast<std::size_t>(scale), height * static_cast<std::size_t>(scale),
                 std::max(scale / 2, 1)) {}

    // The figure of `width` x `height` units stretched over a picture of
    // `box_width` x `box_height` pixels: a shape drawn to the size a record
    // asks for, which need not be its own.
    static Figure stretched(std::size_t width, std::size_t height, std::size_t box_width, std::size_t box_height) {
        return Figure(width, height, box_width, box_height, 1);
    }

    // A new part shaded on `run` around entry `k`; returns its number. The
    // shapes below paint a part; part -1 cuts a hole.
    std::int32_t part(const Run& run, std::int32_t k);
    // The same along any list of entries, dark to light.
    std::int32_t part(std::vector<std::uint16_t> shades, std::int32_t k);
    void ellipse(std::int32_t part, double cx, double cy, double rx, double ry);
    // The polygon of `points` (x, y, x, y, ...); `mirrored` adds its mirror
    // image across the vertical middle, for craft seen from above.
    void polygon(std::int32_t part, std::initializer_list<double> points, bool mirrored = false);
    void rect(std::int32_t part, double x0, double y0, double x1, double y1);
    // A line `width` wide from (x0, y0) to (x1, y1).
    void line(std::int32_t part, double x0, double y0, double x1, double y1, double width);
    // Paints one unit square with an entry of its own, after the shading.
    void dot(std::int32_t x, std::int32_t y, std::uint16_t colour);

    // The shaded picture; `outline` rings it (none: leave the edge shaded).
    assets::Sprite render(std::int32_t outline_colour = -1) const;

private:
    Figure(std::size_t units_wide, std::size_t units_high, std::size_t width, std::size_t height, std::int32_t band)
        : width_(width),
          height_(height),
          x_units_(static_cast<double>(units_wide) / static_cast<double>(width)),
          y_units_(static_cast<double>(units_high) / static_cast<double>(height)),
          band_(band),
          parts_(width_ * height_, -1) {}

    template <typename Inside>
    void fill(std::int32_t part, Inside&& inside);

    std::size_t width_;
    std::size_t height_;
    double x_units_;  // units per pixel across
    double y_units_;  // and down
    std::int32_t band_;  // pixels of the lit and shaded edges
    std::vector<std::int32_t> parts_;
    std::vector<std::pair<std::vector<std::uint16_t>, std::int32_t>> shades_;
    std::vector<std::pair<std::size_t, std::uint16_t>> dots_;
};

// Paints pixel (x, y) when it lies inside the picture.
void put(assets::Sprite& sprite, std::int32_t x, std::int32_t y, std::uint16_t colour);
// The pixel at (x, y), or transparent outside the picture.
std::uint16_t get(const assets::Sprite& sprite, std::int32_t x, std::int32_t y);
// Paints the painted pixels within `width` of a transparent one (or the
// border) with `colour`, so a sprite keeps its outline on any ground.
void outline(assets::Sprite& sprite, std::uint16_t colour, std::int32_t width = 1);

}  // namespace synthetic::paint
