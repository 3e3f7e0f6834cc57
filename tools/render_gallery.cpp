// Writes pictures of the renderer's work from synthetic data, for looking at:
// render_gallery OUTPUT_DIR makes font-s{1,4}.png, sprite-s{1,4}.png,
// shadows-s{1,4}.png and arcs-s{1,4}.png there.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "assets/png.hpp"
#include "render/canvas.hpp"
#include "render/font.hpp"
#include "render/lightning.hpp"
#include "render/rounding.hpp"
#include "render/scale.hpp"
#include "render/shadow.hpp"
#include "simulation/world.hpp"
#include "synthetic/font_file.hpp"
#include "synthetic/pictures.hpp"
#include "tool_main.hpp"

namespace {

namespace fs = std::filesystem;

// Turns the canvas into RGBA through `palette`, encodes it as PNG and writes it; a failed write
// throws, which `tool_main` reports with exit status 1.
void save(const fs::path& path, const render::Canvas& canvas, const assets::Palette& palette) {
    const assets::RgbaImage image{static_cast<std::uint32_t>(canvas.width()), static_cast<std::uint32_t>(canvas.height()),
                                  canvas.rgba(palette, false)};
    const auto bytes = assets::encode_png(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

render::Canvas font_line(std::size_t scale) {
    const auto font = render::BitmapFont::decode(synthetic::small_font().bytes());
    render::Canvas canvas(160, 40, scale);
    canvas.clear(130);
    font.text(canvas, 4, 4, "MORVAY VESK 0123456789", 1);
    font.text(canvas, 4, 12, "Shift +200: \u201Cquoted\u201D \u2014 and\u2026", 200);
    font.text(canvas, 4, 20, "Solid 60: caf\u00E9 \u20AC5 \xFF!", 60);
    font.text(canvas, 4, 28, "THIS LINE RUNS PAST THE RIGHT MARGIN AND STOPS", 1);
    return canvas;
}

// The same ship drawn twice side by side, once with `nearest` and once with `upscale`, so the two
// scalers can be compared.
render::Canvas sprites(std::size_t scale) {
    const assets::Sprite ship = synthetic::ship_sprite(32, 192);
    render::Canvas canvas(90, 40, scale);
    canvas.clear(20);
    const auto s = static_cast<std::int64_t>(scale);
    // Blit positions are in output pixels, so the logical offsets are multiplied by the scale: at
    // scale 4 the second ship lands at x = 184.
    canvas.blit(render::nearest(ship, scale), 4 * s, 4 * s);
    canvas.blit(render::upscale(ship, scale), 46 * s, 4 * s);
    return canvas;
}

// Takes the raw 768-byte palette rather than the decoded one because the light table for the
// shadows is built from the raw bytes.
render::Canvas shadows(std::size_t scale, const std::array<std::uint8_t, 768>& game_palette) {
    const auto dark = render::legacy_light_table(game_palette, -10);
    const assets::Sprite ship = synthetic::ship_sprite(32, 192);
    render::Canvas canvas(scale);
    canvas.blit(render::upscale(synthetic::ground_picture(320, 200, 100), scale), 0, 0);
    // A ground object: shadow 3 left and 4 below, drawn under it.
    render::shade_ground_shadow(canvas, ship, 40.0f, 60.0f, dark);
    canvas.blit(render::upscale(ship, scale), 40 * static_cast<std::int64_t>(scale), 60 * static_cast<std::int64_t>(scale));
    // Flying objects: shadows pulled towards the middle of the screen.
    const std::pair<float, float> flyers[] = {{20.5f, 20.25f}, {150.0f, 70.0f}, {260.0f, 130.0f}, {120.0f, 150.0f}};
    // Shadows take logical float positions, while the blit needs output pixels, so the position is
    // scaled and rounded: 20.5 by 20.25 at scale 4 becomes 82 by 81.
    for (const auto& [x, y] : flyers) {
        render::shade_air_shadow(canvas, ship, x, y, dark);
        canvas.blit(render::upscale(ship, scale), render::round_i32(x * static_cast<float>(scale)),
                    render::round_i32(y * static_cast<float>(scale)));
    }
    return canvas;
}

render::Canvas arcs(std::size_t scale, const assets::Palette& palette) {
    // A world holding nothing but the sample arcs, drawn through a fresh cache on each call.
    simulation::World world;
    world.lightning_arcs = synthetic::sample_arcs();
    render::Canvas canvas(scale);
    canvas.blit(render::upscale(synthetic::ground_picture(320, 200, 128), scale), 0, 0);
    render::LightningCache cache;
    render::draw_world_lightning_arcs(canvas, world, palette, 1.0f, cache);
    return canvas;
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUTPUT_DIR", [](const char* output) {
        const fs::path dir = output;
        fs::create_directories(dir);
        // Kept raw for `shadows` as well as decoded for everything else.
        const auto game_palette = synthetic::sample_game_palette();
        const assets::Palette palette = assets::decode_palette(game_palette);
        // Each scale writes four files named with its suffix, so scale 4 gives `font-s4.png` and
        // the rest.
        for (const std::size_t scale : {1, 4}) {
            const std::string suffix = "-s" + std::to_string(scale) + ".png";
            save(dir / ("font" + suffix), font_line(scale), palette);
            save(dir / ("sprite" + suffix), sprites(scale), palette);
            save(dir / ("shadows" + suffix), shadows(scale, game_palette), palette);
            save(dir / ("arcs" + suffix), arcs(scale, palette), palette);
        }
    });
}
