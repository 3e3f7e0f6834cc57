// Writes pictures of the menu artwork and the movie player from synthetic
// data, for looking at: menu_movie_gallery OUTPUT_DIR makes menu-s1.png,
// menu-s4.png, menu-s4-scanlines.png, sidebars.png and movie-*.png there.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "assets/png.hpp"
#include "cinematics/cinematic.hpp"
#include "menu_art/menu_art.hpp"
#include "render/canvas.hpp"
#include "render/scale.hpp"
#include "synthetic/menu_screen.hpp"
#include "synthetic/movie_data.hpp"
#include "synthetic/pictures.hpp"
#include "tool_main.hpp"

namespace {

namespace fs = std::filesystem;

void save(const fs::path& path, const core::RgbaImage& image) {
    const auto bytes = assets::encode_png(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void save_menu(const fs::path& path, menu_art::MenuArt& art, std::size_t scale, const assets::Palette& palette,
               bool scanlines) {
    const render::Canvas canvas = synthetic::menu_screen(scale);
    const auto size = static_cast<std::uint32_t>(scale);
    save(path, {320 * size, 200 * size, art.compose(canvas, palette, scanlines)});
}

// The movie's picture through its palette of the moment, at `scale`.
void save_movie_frame(const fs::path& path, const cinematics::Cinematic& movie, const assets::Palette& game,
                      std::size_t scale) {
    const assets::Sprite picture = render::nearest(movie.picture(), scale);
    render::Canvas canvas(scale);
    std::copy(picture.pixels.begin(), picture.pixels.end(), canvas.pixels().begin());
    save(path, {static_cast<std::uint32_t>(canvas.width()), static_cast<std::uint32_t>(canvas.height()),
                canvas.rgba(movie.palette(game), false)});
}

// Runs the movie to `tick` and writes its picture.
void movie_at(const fs::path& path, cinematics::Cinematic& movie, std::uint64_t tick, const assets::Palette& game,
              std::size_t scale = 1) {
    while (movie.tick_count() < tick && !movie.done()) movie.advance(14285715);
    save_movie_frame(path, movie, game, scale);
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUTPUT_DIR", [](const char* output) {
        const fs::path dir = output;
        fs::create_directories(dir);
        const assets::Palette palette = assets::decode_palette(synthetic::sample_game_palette());

        menu_art::MenuArt art = menu_art::MenuArt::bundled();
        for (const std::size_t scale : {1, 4}) {
            art.set_briefing("strip", synthetic::briefing_strip(4), 4, scale);
            save_menu(dir / ("menu-s" + std::to_string(scale) + ".png"), art, scale, palette, false);
        }
        save_menu(dir / "menu-s4-scanlines.png", art, 4, palette, true);
        save(dir / "sidebars.png", art.sidebars());

        const synthetic::GameData game = synthetic::MovieData().write();
        const assets::Catalog catalog = game.open();
        // The chase half faded in, the side view at 4x, the explosion fading
        // towards orange.
        cinematics::Cinematic intro = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Intro);
        movie_at(dir / "movie-intro-fade-in.png", intro, 64, palette);
        movie_at(dir / "movie-intro-side-view-s4.png", intro, 400, palette, 4);
        movie_at(dir / "movie-intro-explosion-fade-out.png", intro, 900, palette);
        // The publisher's logo in its own palette, fully shown.
        cinematics::Cinematic credits = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Credits);
        movie_at(dir / "movie-credits-logo.png", credits, 100, palette);
        cinematics::Cinematic landing = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Landing);
        movie_at(dir / "movie-landing-fade-out.png", landing, 260, palette);
    });
}
