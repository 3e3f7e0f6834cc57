/*
 * Turns the host's palette-indexed canvas into RGBA output and decides where it sits in the
 * window. draw embeds menu screens in a 400 x 225 canvas. present_rgba and present_into send menus
 * through the menu art compositor, and convert flight or cinematic frames directly with the
 * cinematic's palette or flight_palette's animated one. Each of those two functions calls the
 * other only in the branch the other does not take, so they never loop. The viewport functions
 * pick a centred rectangle of the wanted aspect, and the screenshot helpers check the extension
 * and write atomically.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "assets/png.hpp"
#include "core/file_context.hpp"
#include "desktop/host/shell.hpp"
#include "persistence/atomic_write.hpp"

namespace desktop {

namespace {

// A 20-step ramp up to 10 and back down, indexed by the half-beat count to pulse entries 250 and
// 251.
constexpr std::array<std::uint8_t, 20> pulse = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// The palette holds three bytes per entry, so entry 250 starts at byte 750.
Colour entry(const assets::Palette& palette, std::size_t index) {
    return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

void set_entry(assets::Palette& palette, std::size_t index, Colour colour) {
    std::copy(colour.begin(), colour.end(), palette.begin() + static_cast<std::ptrdiff_t>(3 * index));
}

// Builds the largest centred rectangle of ratio across:down. With 1920 x 1080 and 4:3: w =
// min(1080*4/3, 1920) = 1440, h = min(1920*3/4, 1080) = 1080, so x = 240 and y = 0. The products
// are taken in 64 bits, and each side is at least 1.
Rect box(std::int32_t width, std::int32_t height, std::int64_t across, std::int64_t down) {
    const std::int64_t w = std::min<std::int64_t>(std::int64_t{height} * across / down, width);
    const std::int64_t h = std::min<std::int64_t>(std::int64_t{width} * down / across, height);
    return Rect{static_cast<std::int32_t>((width - w) / 2), static_cast<std::int32_t>((height - h) / 2),
                static_cast<std::int32_t>(std::max<std::int64_t>(w, 1)),
                static_cast<std::int32_t>(std::max<std::int64_t>(h, 1))};
}

// Covers the whole window; a zero-sized window still gives a 1 x 1 rectangle.
Rect whole(std::int32_t width, std::int32_t height) {
    return Rect{0, 0, std::max(width, 1), std::max(height, 1)};
}

}  // namespace

// Flight, cinematics and the title screen come back as drawn. Every other screen is copied into
// the larger menu canvas at (40, 12), scaled by the frame's scale.
render::Canvas Host::draw() {
    render::Canvas drawn = draw_content();
    tell_sprite_cache_failure();
    if (world || cinematic || screen == Screen::Title) return drawn;
    // A menu screen sits at (40, 12) of the 400 x 225 menu canvas.
    const std::size_t scale = drawn.scale();
    render::Canvas menu(400, 225, scale, render::nothing);
    const std::size_t left = 40 * scale;
    const std::size_t top = 12 * scale;
    // Copying the frame's 256 values too changes nothing: the menu canvas
    // holds 256 everywhere beneath it.
    for (std::size_t y = 0; y < drawn.height() && top + y < menu.height(); ++y) {
        const auto source = drawn.row(y);
        auto target = menu.row(top + y);
        // Clips each row to the menu canvas. At scale 2, left is 80 and a row is 800 wide, so a
        // 640-wide source row lands at 80..719; a left past the row copies nothing.
        const std::size_t count = std::min(source.size(), target.size() - std::min(left, target.size()));
        std::copy_n(source.begin(), count, target.begin() + static_cast<std::ptrdiff_t>(left));
    }
    return menu;
}

std::vector<std::uint8_t> Host::present_rgba(const render::Canvas& canvas) {
    // Menu screens go through the menu art compositor with the palette and scanline setting rather
    // than the per-pixel conversion.
    if (!world && !cinematic) return menu_art.compose(canvas, palette, config.scanlines);
    std::vector<std::uint8_t> rgba(4 * canvas.width() * canvas.height());
    present_into(canvas, rgba.data(), 4 * canvas.width());
    return rgba;
}

// pitch is the number of bytes between output rows and may exceed 4 * width. The menu path builds
// a packed buffer first and copies it row by row into the pitched output.
void Host::present_into(const render::Canvas& canvas, std::uint8_t* out, std::size_t pitch) {
    if (!world && !cinematic) {
        const std::vector<std::uint8_t> rgba = present_rgba(canvas);
        const std::size_t row = 4 * canvas.width();
        for (std::size_t y = 0; y < canvas.height(); ++y) std::memcpy(out + y * pitch, rgba.data() + y * row, row);
        return;
    }
    // A playing cinematic's palette wins over the flight's.
    const assets::Palette colours =
        cinematic ? cinematic->palette(palette) : flight_palette(palette, world->tick, world->palette_blue);
    canvas.rgba_into(colours, config.scanlines, out, pitch);
}

// Trace for tick 10: t1 = 9 and c = 4, so p = 3 and q = 2. Entry 240 takes game entry 243, entry
// 245 takes 247, and 250 and 251 pulse at 3 and 9. Because 9 & 4 = 0, entry 253 goes black, and
// since (4 - 1) % 6 = 3, so does entry 255. The early return makes c at least 1, so c - 1 never
// wraps.
assets::Palette flight_palette(const assets::Palette& game, std::uint64_t tick, bool palette_blue) {
    assets::Palette palette = game;
    if (tick < 3) return palette;
    const std::uint64_t t1 = tick - 1;
    const std::uint64_t c = t1 / 2;
    // Deliberate: the first group steps three times in four half-beats.
    const std::uint64_t p = (c - (c + 3) / 4) % 5;
    // The second group advances one step every four ticks.
    const std::uint64_t q = (t1 / 4) % 5;
    for (std::size_t k = 0; k < 5; ++k) {
        set_entry(palette, 240 + k, entry(game, 240 + (p + k) % 5));
        set_entry(palette, 245 + k, entry(game, 245 + (q + k) % 5));
    }
    set_entry(palette, 250, mission_palette(entry(game, 250), pulse[(c - 1) % 20]));
    set_entry(palette, 251, mission_palette(entry(game, 251), pulse[(c + 7) % 20]));
    constexpr Colour black = {0, 0, 0};
    // From t1 = 4 on, 252 and 253 take turns being black, four ticks each.
    if (t1 > 3) set_entry(palette, (t1 & 4) != 0 ? 252 : 253, black);
    if (!palette_blue) set_entry(palette, 254, black);
    // Entry 255 is black for three half-beats out of every six.
    if ((c - 1) % 6 >= 3) set_entry(palette, 255, black);
    return palette;
}

// Cinematics are always 4:3, and flight is 4:3 only with aspect correction, otherwise it fills the
// window. Menus use 16:9, the ratio of the 400 x 225 menu canvas.
Rect presentation_viewport(const Host& host, std::int32_t width, std::int32_t height) {
    if (host.cinematic || (host.world && host.config.aspect_correct)) return box(width, height, 4, 3);
    if (!host.world) return box(width, height, 16, 9);
    return whole(width, height);
}

Rect viewport(std::int32_t width, std::int32_t height, bool aspect_correct) {
    return aspect_correct ? box(width, height, 4, 3) : whole(width, height);
}

// Sidebars appear only in flight without a cinematic, and only when the frame rectangle leaves
// part of the window uncovered.
bool shows_sidebars(const Host& host, const Rect& rect, std::int32_t width, std::int32_t height) {
    return host.world && !host.cinematic && (rect.width < width || rect.height < height);
}

// The extension is lower-cased first, so "shot.PNG" passes, while a path with no extension is
// refused.
void check_screenshot_path(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png") throw core::Error::format("unsupported screenshot format: {}", path.string());
}

void write_screenshot(const std::filesystem::path& path, const core::RgbaImage& image) {
    check_screenshot_path(path);
    const std::vector<std::uint8_t> png = assets::encode_png(image);
    try {
        // Whole or not at all, like every file the engine writes: a pipe or
        // a link at the path is replaced, never written into or through.
        persistence::atomic_write(path, png);
    } catch (const core::Error& error) {
        throw core::Error(error.root_cause())
            .context(fmt::format("could not write screenshot {}", core::path_text(path)));
    }
}

}  // namespace desktop
