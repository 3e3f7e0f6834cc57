// Draws the built-in menu background (an air base at dusk under a ringed
// planet, 1586 x 992, 8-bit RGB, kept dark where the main menu writes on it) and writes it as a PNG:
// menu_background OUTPUT.png. Its output is kept in the repository as
// src/menu_art/menu_background.png and compiled into the program.
#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "synthetic/demo_paint.hpp"
#include "tool_main.hpp"

namespace {

constexpr int width = 1586;
constexpr int height = 992;
constexpr double pi = std::numbers::pi;

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Colour plus(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

class Picture {
public:
    Picture() : pixels_(static_cast<std::size_t>(width) * height) {}

    Colour& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // Blends `c` over the pixel with coverage `a`.
    void blend(int x, int y, Colour c, double a) {
        if (!inside(x, y)) return;
        at(x, y) = mix(at(x, y), c, a);
    }
    void add(int x, int y, Colour c) {
        if (!inside(x, y)) return;
        at(x, y) = plus(at(x, y), c);
    }

    std::vector<std::uint8_t> rgb() const {
        std::vector<std::uint8_t> out;
        out.reserve(pixels_.size() * 3);
        for (const Colour& c : pixels_) {
            for (const double v : {c.r, c.g, c.b}) {
                out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
            }
        }
        return out;
    }

private:
    std::vector<Colour> pixels_;
};

// A deterministic sequence for star positions and window lights.
struct Sequence {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double unit() { return static_cast<double>(next() % 1000000) / 1000000.0; }
};

constexpr int horizon = 700;
// The sun sets behind the gap between the main menu's pilot card and its
// column of rows, so neither lies over the brightest sky.
constexpr double glow_x = 820;

void sky(Picture& p) {
    const Colour top{6, 9, 24};
    const Colour middle{20, 36, 66};
    const Colour low{58, 74, 96};
    const Colour glow{214, 128, 72};
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / horizon;
        Colour c = t < 0.6 ? mix(top, middle, t / 0.6) : mix(middle, low, (t - 0.6) / 0.4);
        for (int x = 0; x < width; ++x) {
            // Dusk glow low on the right, fading upwards and leftwards.
            const double dx = (x - glow_x) / 900.0;
            const double dy = (y - horizon) / 260.0;
            const double g = std::exp(-(dx * dx + dy * dy) * 1.6) * smooth(250, horizon, y);
            p.at(x, y) = mix(c, glow, g * 0.75);
        }
    }
}

void stars(Picture& p) {
    Sequence s{20240611};
    for (int i = 0; i < 520; ++i) {
        const int x = static_cast<int>(s.next() % width);
        const int y = static_cast<int>(s.next() % 560);
        const double fade = 1.0 - smooth(200, 560, y);
        const double bright = (40 + s.next() % 170) * fade;
        const Colour tint = i % 7 == 0 ? Colour{1.0, 0.85, 0.7} : i % 5 == 0 ? Colour{0.75, 0.85, 1.0} : Colour{1, 1, 1};
        p.add(x, y, scaled(tint, bright));
        if (bright > 150) {
            for (const auto& [ox, oy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                p.add(x + ox, y + oy, scaled(tint, bright * 0.35));
            }
        }
    }
}

// A ringed gas giant, lit from the lower right by the setting sun.
void planet(Picture& p) {
    const double cx = 430, cy = 250, radius = 185;
    const double tilt = -0.32;
    const double ct = std::cos(tilt), st = std::sin(tilt);
    const Colour bands[] = {{196, 150, 104}, {164, 108, 78}, {214, 180, 132}, {150, 96, 70}, {188, 140, 98}};
    auto ring_at = [&](double x, double y, bool front) -> std::pair<double, Colour> {
        // Ring plane coordinates: an ellipse flattened to 0.24.
        const double rx = (x - cx) * ct + (y - cy) * st;
        const double ry = (-(x - cx) * st + (y - cy) * ct) / 0.24;
        const double d = std::sqrt(rx * rx + ry * ry) / radius;
        if ((ry > 0) != front) return {0, {}};
        if (d < 1.35 || d > 2.15) return {0, {}};
        const double gap = smooth(0.0, 0.02, std::fabs(d - 1.78) - 0.03);
        const double edge = smooth(1.35, 1.42, d) * (1 - smooth(2.05, 2.15, d));
        const double shade = 0.55 + 0.45 * std::sin(d * 23.0);
        return {edge * gap * (0.55 + 0.25 * shade), mix(Colour{150, 130, 112}, Colour{226, 206, 176}, shade)};
    };
    for (int y = 0; y < 520; ++y) {
        for (int x = 0; x < 900; ++x) {
            const auto [back_a, back_c] = ring_at(x, y, false);
            if (back_a > 0) p.blend(x, y, back_c, back_a);
            const double nx = (x + 0.5 - cx) / radius, ny = (y + 0.5 - cy) / radius;
            const double r2 = nx * nx + ny * ny;
            // Atmosphere rim.
            if (r2 > 1.0 && r2 < 1.25) {
                const double a = (1 - smooth(1.0, 1.25, r2)) * 0.5 * std::clamp(0.2 + nx * 0.5 + ny * 0.6, 0.0, 1.0);
                p.blend(x, y, Colour{255, 170, 120}, a);
            }
            if (r2 <= 1.0) {
                const double nz = std::sqrt(1 - r2);
                // Light from the lower right and slightly in front.
                const double lx = 0.55, ly = 0.45, lz = 0.70;
                const double lambert = std::max(0.0, nx * lx + ny * ly + nz * lz);
                const double lat = (nx * st - ny * ct) * 3.1 + 0.4 * std::sin(nx * 5.0);
                const double f = lat - std::floor(lat);
                const int band = static_cast<int>(std::floor(lat) + 20) % 5;
                Colour c = mix(bands[band], bands[(band + 1) % 5], smooth(0.7, 1.0, f));
                c = scaled(c, 0.08 + 0.95 * std::pow(lambert, 0.85));
                const double alias = std::clamp((1 - r2) * radius * 0.5, 0.0, 1.0);
                p.blend(x, y, c, alias);
            }
            const auto [front_a, front_c] = ring_at(x, y, true);
            if (front_a > 0) p.blend(x, y, front_c, front_a);
        }
    }
    // A small moon to the right.
    const double mx = 800, my = 110, mr = 34;
    for (int y = 60; y < 160; ++y) {
        for (int x = 750; x < 850; ++x) {
            const double nx = (x + 0.5 - mx) / mr, ny = (y + 0.5 - my) / mr;
            const double r2 = nx * nx + ny * ny;
            if (r2 > 1) continue;
            const double nz = std::sqrt(1 - r2);
            const double light = std::max(0.0, nx * 0.6 + ny * 0.3 + nz * 0.74);
            const double crater = 0.93 + 0.07 * std::sin(nx * 5 + 1) * std::cos(ny * 4 - 0.5);
            p.blend(x, y, scaled(Colour{200, 206, 214}, 0.1 + 0.9 * light * crater), std::clamp((1 - r2) * mr, 0.0, 1.0));
        }
    }
}

// Height of a mountain range at column x: a sum of sines above `base`.
double ridge(double x, double base, double amplitude, double seed) {
    return base - amplitude * (0.55 * std::sin(x * 0.0042 + seed) + 0.3 * std::sin(x * 0.011 + seed * 2.3) +
                               0.15 * std::sin(x * 0.029 + seed * 4.1) + 0.05 * std::sin(x * 0.071 + seed));
}

void mountains(Picture& p) {
    struct Layer {
        double base, amplitude, seed;
        Colour top, bottom;
        double haze;
    };
    const Layer layers[] = {
        {640, 120, 1.3, {70, 78, 104}, {52, 58, 80}, 0.55},
        {690, 90, 4.7, {40, 44, 64}, {28, 30, 44}, 0.3},
        {760, 60, 2.2, {20, 22, 32}, {12, 13, 20}, 0.12},
    };
    for (const Layer& layer : layers) {
        for (int x = 0; x < width; ++x) {
            const double top = ridge(x, layer.base, layer.amplitude, layer.seed);
            for (int y = std::max(0, static_cast<int>(std::floor(top))); y < height; ++y) {
                const double cover = std::clamp(y + 1 - top, 0.0, 1.0);
                const double t = (y - top) / 220.0;
                Colour c = mix(layer.top, layer.bottom, t);
                // The glow side of each range is lit a little warmer.
                const double warm = std::exp(-std::pow((x - glow_x) / 700.0, 2)) * layer.haze;
                c = mix(c, Colour{150, 96, 70}, warm * 0.35 * (1 - std::clamp(t, 0.0, 1.0)));
                p.blend(x, y, c, cover);
            }
        }
    }
}

void rect(Picture& p, int x0, int y0, int x1, int y1, Colour c, double a = 1.0) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) p.blend(x, y, c, a);
    }
}

void glow(Picture& p, double cx, double cy, double radius, Colour c, double strength) {
    const int r = static_cast<int>(std::ceil(radius * 3));
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y) {
        for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
            const double d2 = ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / (radius * radius);
            p.add(x, y, scaled(c, strength * std::exp(-d2)));
        }
    }
}

// The control tower stands in the gap between the main menu's card and rows.
constexpr int tower_x = 905;

// The air base on the plain: hangars, a control tower and a lit runway.
void base(Picture& p) {
    const Colour ground_far{16, 18, 26};
    const Colour ground_near{6, 7, 11};
    for (int y = 800; y < height; ++y) {
        const Colour c = mix(ground_far, ground_near, (y - 800) / 192.0);
        for (int x = 0; x < width; ++x) p.blend(x, y, c, std::clamp((y - 800) / 6.0, 0.0, 1.0));
    }
    // Runway: a trapezoid narrowing towards the horizon with edge lights.
    for (int y = 806; y < height; ++y) {
        const double t = (y - 806) / 186.0;
        const double half = 40 + t * 330;
        const double centre = 860 + t * -120;
        for (int x = static_cast<int>(centre - half); x <= static_cast<int>(centre + half); ++x) {
            p.blend(x, y, Colour{26, 28, 34}, 0.9);
        }
        if ((y - 806) % 24 < 3 + static_cast<int>(t * 8)) {
            for (int x = static_cast<int>(centre - 3 - t * 4); x <= static_cast<int>(centre + 3 + t * 4); ++x) {
                p.blend(x, y, Colour{150, 150, 140}, 0.6);
            }
        }
    }
    for (int i = 0; i < 12; ++i) {
        const double t = std::pow(i / 11.0, 1.6);
        const double y = 808 + t * 180;
        const double half = 40 + (y - 806) / 186.0 * 330;
        const double centre = 860 + (y - 806) / 186.0 * -120;
        const double size = 0.7 + t * 1.5;
        glow(p, centre - half, y, size, Colour{255, 190, 90}, 110);
        glow(p, centre + half, y, size, Colour{255, 190, 90}, 110);
        glow(p, centre - half, y, size * 4, Colour{255, 150, 60}, 10);
        glow(p, centre + half, y, size * 4, Colour{255, 150, 60}, 10);
    }
    // Hangars: long low buildings with curved roofs and lit doors.
    const struct {
        int x, w, h;
    } hangars[] = {{140, 300, 70}, {470, 220, 58}, {1180, 320, 76}};
    Sequence s{77};
    for (const auto& h : hangars) {
        const int floor = 808;
        for (int x = h.x; x < h.x + h.w; ++x) {
            const double u = (x - h.x) / static_cast<double>(h.w) * 2 - 1;
            const double roof = floor - h.h + (h.h * 0.35) * u * u;
            for (int y = static_cast<int>(roof); y < floor; ++y) {
                const double shade = 0.8 + 0.2 * (1 - (y - roof) / h.h);
                p.blend(x, y, scaled(Colour{24, 28, 38}, shade), std::clamp(y + 1 - roof, 0.0, 1.0));
            }
        }
        // The open door, lit from inside.
        const int dx0 = h.x + h.w / 3, dx1 = h.x + 2 * h.w / 3;
        for (int y = floor - h.h / 2; y < floor; ++y) {
            const double t = (y - (floor - h.h / 2)) / (h.h / 2.0);
            for (int x = dx0; x < dx1; ++x) p.blend(x, y, mix(Colour{120, 90, 50}, Colour{240, 196, 120}, t), 1);
        }
        // Light spilling on the apron.
        for (int y = floor; y < floor + 40; ++y) {
            const double a = 0.35 * (1 - (y - floor) / 40.0);
            for (int x = dx0 - (y - floor); x < dx1 + (y - floor); ++x) p.blend(x, y, Colour{200, 150, 80}, a);
        }
        // Small windows along the side.
        for (int x = h.x + 14; x < h.x + h.w - 14; x += 22) {
            if (x > dx0 - 20 && x < dx1 + 10) continue;
            if (s.next() % 3 == 0) continue;
            rect(p, x, floor - 22, x + 8, floor - 16, Colour{230, 200, 130});
        }
    }
    // Control tower with its beacon.
    constexpr int tx = tower_x;
    rect(p, tx - 10, 640, tx + 10, 808, Colour{22, 26, 36});
    rect(p, tx - 28, 610, tx + 28, 640, Colour{30, 36, 48});
    rect(p, tx - 24, 616, tx + 24, 630, Colour{120, 190, 200});
    for (int x = tx - 16; x < tx + 24; x += 10) rect(p, x, 616, x + 2, 630, Colour{30, 36, 48});
    rect(p, tx - 1, 590, tx + 1, 610, Colour{40, 44, 56});
    glow(p, tx, 588, 1.6, Colour{255, 60, 40}, 200);
    glow(p, tx, 588, 8, Colour{255, 60, 40}, 18);
}

// A fighter crossing the sky with its engine trail.
void fighter(Picture& p) {
    const double cx = 880, cy = 450;
    const double angle = -0.42;  // climbing to the upper right
    const double ca = std::cos(angle), sa = std::sin(angle);
    auto local = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        return std::pair{dx * ca + dy * sa, -dx * sa + dy * ca};
    };
    // Trail behind it: a long fading streak.
    for (int y = static_cast<int>(cy) - 60; y < static_cast<int>(cy) + 200; ++y) {
        for (int x = static_cast<int>(cx) - 400; x < static_cast<int>(cx); ++x) {
            const auto [u, v] = local(x + 0.5, y + 0.5);
            if (u > -28 || u < -420) continue;
            const double along = (u + 420) / 390.0;
            const double widthv = 1.5 + (1 - along) * 6;
            const double a = std::exp(-(v * v) / (widthv * widthv)) * along * 0.55;
            p.blend(x, y, Colour{240, 220, 200}, a);
        }
    }
    // Hull: a delta wing in silhouette with a lit edge.
    const std::array<std::pair<double, double>, 7> hull = {
        {{66, 0}, {15, -9}, {-18, -45}, {-33, -45}, {-27, 0}, {-33, 45}, {-18, 45}}};
    auto inside_hull = [&](double u, double v) { return synthetic::paint::inside_polygon(hull, u, v); };
    for (int y = static_cast<int>(cy) - 60; y < static_cast<int>(cy) + 60; ++y) {
        for (int x = static_cast<int>(cx) - 60; x < static_cast<int>(cx) + 60; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const auto [u, v] = local(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                    hits += inside_hull(u, v) || (u > -30 && u < 45 && std::fabs(v) < 7 && inside_hull(u, 0));
                }
            }
            if (hits == 0) continue;
            const auto [u, v] = local(x + 0.5, y + 0.5);
            const Colour c = v > 0 ? Colour{96, 88, 92} : Colour{44, 48, 60};
            p.blend(x, y, c, hits / 16.0);
            (void)u;
        }
    }
    // Canopy and engine.
    const auto [ex, ey] = std::pair{cx - 28 * ca, cy - 28 * sa};
    glow(p, ex, ey, 2.2, Colour{255, 200, 140}, 170);
    glow(p, ex, ey, 7, Colour{255, 140, 60}, 22);
    glow(p, cx + 24 * ca, cy + 24 * sa, 2.5, Colour{140, 210, 255}, 70);
}

void vignette(Picture& p) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x - width / 2.0) / (width / 2.0);
            const double dy = (y - height / 2.0) / (height / 2.0);
            const double k = 1 - 0.28 * smooth(0.5, 1.5, dx * dx + dy * dy);
            p.at(x, y) = scaled(p.at(x, y), k);
        }
    }
}

// The main menu writes its text straight onto the picture, or onto panels
// that let a share of it through; there the picture is kept dark enough for
// the text to read. Places are in the 400 x 225 menu canvas, which shows the
// picture's whole width and its middle rows. Each place caps the brightest
// channel softly, so gradients stay and only the light parts give way.
struct Quiet {
    double x0, y0, x1, y1;  // menu canvas pixels
    double cap;             // brightest channel kept, 0 to 255
};
// Places reaching past the picture's edges fade out only inwards.
constexpr Quiet quiet_places[] = {
    {-20, 20, 168, 119, 140},   // the pilot card, a panel
    {246, 16, 420, 190, 90},    // the title word and the rows, straight on the picture
    {252, 39, 316, 54, 50},     // the muted subtitle, straight on the picture
    {-20, 200, 420, 245, 70},   // the bottom strip, a panel, and the line's descenders below it
};

void quiet(Picture& p) {
    const double k = static_cast<double>(width) / 400;
    const double top = (height - 225 * k) / 2;
    constexpr double feather = 14;  // menu canvas pixels
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double mx = (x + 0.5) / k, my = (y + 0.5 - top) / k;
            Colour& c = p.at(x, y);
            for (const Quiet& q : quiet_places) {
                const double inside = std::min({mx - q.x0, q.x1 - mx, my - q.y0, q.y1 - my});
                if (inside <= -feather) continue;
                const double weight = smooth(-feather, 0, inside);
                const double brightest = std::max({c.r, c.g, c.b});
                if (brightest <= 0) continue;
                // A soft knee: below 60 % of the cap nothing changes, above it
                // the brightness approaches the cap without reaching it.
                const double knee = 0.6 * q.cap;
                const double kept = brightest <= knee
                                        ? brightest
                                        : knee + (q.cap - knee) * (1 - std::exp(-(brightest - knee) / (q.cap - knee)));
                c = scaled(c, 1 - weight + weight * kept / brightest);
            }
        }
    }
}

void write_png(const std::string& path, const std::vector<std::uint8_t>& rgb) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) throw std::runtime_error("cannot create PNG encoder");
    auto check = [](int code) {
        if (code != 0) throw std::runtime_error(spng_strerror(code));
    };
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL));
    check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 9));
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(ctx.get(), &ihdr));
    check(spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    int error = 0;
    std::size_t size = 0;
    std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &error), std::free);
    check(error);
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(buffer.get()), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUTPUT.png", [](const char* file) {
        Picture p;
        sky(p);
        stars(p);
        planet(p);
        mountains(p);
        base(p);
        fighter(p);
        vignette(p);
        quiet(p);
        write_png(file, p.rgb());
    });
}
