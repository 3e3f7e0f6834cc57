/*
 * Procedural painting helpers for sprites. A seeded integer hash feeds smoothed value noise that
 * can tile and share borders between tiles, and there is a point-in-polygon test. Figure records
 * shapes as part indices on a pixel grid, then render shades each part, adds edge bands and an
 * optional outline, and finally lays the recorded dots on top. put and get give bounds-checked
 * pixel access, and outline draws rings inward over a shape's own pixels.
 */
#include "synthetic/demo_paint.hpp"

#include <algorithm>
#include <cmath>

namespace synthetic::paint {

// Mixes the coordinates and the seed with wrapping unsigned multiplies and xor-shifts; the same
// inputs always give the same value, which is what makes the noise repeatable.
std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return h * 2654435761u ^ (h >> 15);
}

double unit(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Keeps the top 24 bits and divides by 2 to the 24th, so the result lies in [0, 1).
    return static_cast<double>(hash(x, y, seed) >> 8) / 16777216.0;
}

namespace {

// Smoothstep: maps 0, 0.5 and 1 to themselves with zero slope at both ends, so neighbouring cells
// meet without creases.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Modulo into [0, n) for negative values too, e.g. wrap(-1, 4) = 3; an n of 0 or less leaves v as
// it is.
std::int32_t wrap(std::int32_t v, std::int32_t n) {
    if (n <= 0) return v;
    const std::int32_t r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace

// Value noise: random values at lattice points every cell units, blended bilinearly with smoothed
// weights. A positive period wraps the lattice to period / cell points; for example period 64 and
// cell 16 give a lattice of 4, so point 4 reads point 0.
double noise(double x, double y, std::int32_t cell, std::uint32_t seed, std::int32_t period, std::uint32_t inner) {
    const double fx = std::floor(x / cell);
    const double fy = std::floor(y / cell);
    const double tx = smooth(x / cell - fx);
    const double ty = smooth(y / cell - fy);
    const std::int32_t lattice = period > 0 ? period / cell : 0;
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    const auto at = [&](std::int32_t i, std::int32_t j) {
        const std::int32_t wi = wrap(i, lattice), wj = wrap(j, lattice);
        // Lattice points on wrapped row or column 0 always use the base seed, while a nonzero
        // inner reseeds only the interior; tiles with different inner values therefore differ
        // inside but share their border values.
        const bool border = lattice > 0 && (wi == 0 || wj == 0);
        return unit(wi, wj, border || inner == 0 ? seed : seed + 7919u * inner);
    };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double fractal(double x, double y, std::int32_t cell, std::uint32_t seed, std::int32_t period, std::uint32_t inner) {
    // Two octaves: the base noise weighted 2 to 1 over noise at half the cell (at least 1) with
    // the next seed, so the result stays in [0, 1).
    const std::int32_t fine = std::max(cell / 2, 1);
    return (2.0 * noise(x, y, cell, seed, period, inner) + noise(x, y, fine, seed + 1, period, inner)) / 3.0;
}

// Even-odd rule: toggles for each edge that straddles y and crosses it to the right of x.
// Horizontal edges never pass the straddle test, so the division never sees zero; an empty span
// returns false.
bool inside_polygon(std::span<const std::pair<double, double>> corners, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const auto [xi, yi] = corners[i];
        const auto [xj, yj] = corners[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Clamps k into the run; for example, with first 10 and count 4, at(7) is 13 and at(-2) is 10.
std::uint16_t Run::at(std::int32_t k) const {
    const std::int32_t last = static_cast<std::int32_t>(count) - 1;
    return static_cast<std::uint16_t>(first + std::clamp(k, 0, last));
}

std::int32_t Figure::part(const Run& run, std::int32_t k) {
    std::vector<std::uint16_t> shades(run.count);
    for (std::uint16_t i = 0; i < run.count; ++i) shades[i] = static_cast<std::uint16_t>(run.first + i);
    return part(std::move(shades), k);
}

// The returned index is the part id that the shape methods store in parts_; k is the base position
// in shades.
std::int32_t Figure::part(std::vector<std::uint16_t> shades, std::int32_t k) {
    shades_.emplace_back(std::move(shades), k);
    return static_cast<std::int32_t>(shades_.size()) - 1;
}

template <typename Inside>
void Figure::fill(std::int32_t part, Inside&& inside) {
    for (std::size_t y = 0; y < height_; ++y) {
        for (std::size_t x = 0; x < width_; ++x) {
            // Tests each pixel at its centre scaled into figure units; with x_units_ 0.5, pixel 2
            // is tested at 1.25. A hit overwrites whatever part was there before.
            const double cx = (static_cast<double>(x) + 0.5) * x_units_, cy = (static_cast<double>(y) + 0.5) * y_units_;
            if (inside(cx, cy)) parts_[y * width_ + x] = part;
        }
    }
}

void Figure::ellipse(std::int32_t part, double cx, double cy, double rx, double ry) {
    fill(part, [&](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    });
}

void Figure::polygon(std::int32_t part, std::initializer_list<double> points, bool mirrored) {
    std::vector<std::pair<double, double>> corners;
    for (auto it = points.begin(); it + 1 < points.end(); it += 2) corners.emplace_back(*it, *(it + 1));
    const auto inside = [&corners](double x, double y) { return inside_polygon(corners, x, y); };
    const double w = static_cast<double>(width_) * x_units_;
    // mirrored also tests the point reflected across the figure's width, so only one half of a
    // symmetric shape needs listing.
    fill(part, [&](double x, double y) { return inside(x, y) || (mirrored && inside(w - x, y)); });
}

void Figure::rect(std::int32_t part, double x0, double y0, double x1, double y1) {
    fill(part, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void Figure::line(std::int32_t part, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    fill(part, [&](double x, double y) {
        // Projects the point onto the segment, clamped to its ends, which gives a capsule of the
        // given width; a zero-length line becomes a disc round (x0, y0).
        const double t = length2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0) : 0.0;
        const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
        return ex * ex + ey * ey <= width * width / 4.0;
    });
}

void Figure::dot(std::int32_t x, std::int32_t y, std::uint16_t colour) {
    // The pixels whose centres lie in the unit square at (x, y).
    const auto first = [](std::int32_t unit, double units) {
        // The centre (p + 0.5) * units of pixel p lies at or after unit when p >= unit / units -
        // 0.5; with units 0.5, unit 3 gives pixels 6 and 7.
        return static_cast<std::int32_t>(std::ceil(static_cast<double>(unit) / units - 0.5));
    };
    for (std::int32_t py = first(y, y_units_); py < first(y + 1, y_units_); ++py) {
        for (std::int32_t px = first(x, x_units_); px < first(x + 1, x_units_); ++px) {
            if (px < 0 || py < 0 || static_cast<std::size_t>(px) >= width_ || static_cast<std::size_t>(py) >= height_) continue;
            // Only recorded here; render paints dots after shading and outline, so they stay on
            // top.
            dots_.emplace_back(static_cast<std::size_t>(py) * width_ + static_cast<std::size_t>(px), colour);
        }
    }
}

assets::Sprite Figure::render(std::int32_t outline_colour) const {
    assets::Sprite sprite = assets::Sprite::blank(width_, height_);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= width_ || static_cast<std::size_t>(y) >= height_) return -1;
        return parts_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)];
    };
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(height_); ++y) {
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(width_); ++x) {
            const std::int32_t p = at(x, y);
            // Negative parts are pixels no shape filled, and at returns the same past the edges,
            // so such pixels keep what blank() gave them and border pixels count as part edges.
            if (p < 0) continue;
            const auto& [shades, k] = shades_[static_cast<std::size_t>(p)];
            // The lit and the shaded edges are half a unit wide.
            const std::int32_t band = band_;
            std::int32_t shade = k;
            // Raises the shade where the part ends band pixels to the left or above, and lowers it
            // where it ends to the right or below; a pixel with both keeps k, and the clamp keeps
            // the result inside the shade list.
            if (at(x - band, y) != p || at(x, y - band) != p) shade += 1;
            if (at(x + band, y) != p || at(x, y + band) != p) shade -= 1;
            const auto last = static_cast<std::int32_t>(shades.size()) - 1;
            put(sprite, x, y, shades[static_cast<std::size_t>(std::clamp(shade, 0, last))]);
        }
    }
    // A negative outline colour means no outline; its thickness is the same band.
    if (outline_colour >= 0) outline(sprite, static_cast<std::uint16_t>(outline_colour), band_);
    for (const auto& [index, colour] : dots_) sprite.pixels[index] = colour;
    return sprite;
}

void put(assets::Sprite& sprite, std::int32_t x, std::int32_t y, std::uint16_t colour) {
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= sprite.width || static_cast<std::size_t>(y) >= sprite.height) {
        return;
    }
    sprite.pixels[static_cast<std::size_t>(y) * sprite.width + static_cast<std::size_t>(x)] = colour;
}

std::uint16_t get(const assets::Sprite& sprite, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || static_cast<std::size_t>(x) >= sprite.width || static_cast<std::size_t>(y) >= sprite.height) {
        return assets::transparent;
    }
    return sprite.pixels[static_cast<std::size_t>(y) * sprite.width + static_cast<std::size_t>(x)];
}

void outline(assets::Sprite& sprite, std::uint16_t colour, std::int32_t width) {
    // Rings grow inward: ring 0 takes filled pixels touching transparent pixels or the sprite
    // edge, and each later ring takes those touching the previous ring, whose state is ring + 1.
    const auto w = static_cast<std::int32_t>(sprite.width);
    const auto h = static_cast<std::int32_t>(sprite.height);
    // 0 outside the shape, 1 inside, 2 and up rings already drawn.
    std::vector<std::int32_t> state(sprite.pixels.size());
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = sprite.pixels[i] == assets::transparent ? 0 : 1;
    const auto at = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return state[static_cast<std::size_t>(y * w + x)];
    };
    for (std::int32_t ring = 0; ring < width; ++ring) {
        const std::int32_t edge = ring == 0 ? 0 : ring + 1;
        // A ring's pixels are all collected before any is marked, so each ring is one pixel thick
        // instead of spreading through the shape in a single pass.
        std::vector<std::size_t> found;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                if (at(x, y) != 1) continue;
                if (at(x - 1, y) == edge || at(x + 1, y) == edge || at(x, y - 1) == edge || at(x, y + 1) == edge) {
                    found.push_back(static_cast<std::size_t>(y * w + x));
                }
            }
        }
        for (const std::size_t i : found) {
            state[i] = ring + 2;
            sprite.pixels[i] = colour;
        }
    }
}

}  // namespace synthetic::paint
