// The frame's palette-index picture: a movie, the flight view, the main menu
// or a menu screen over the menu artwork or over the paused flight.
#include "desktop/menu_draw/menu_draw.hpp"
#include "render/scale.hpp"

namespace desktop {

namespace menu_draw {

void movie_frame(Host& host, render::Canvas& canvas) {
    const cinematics::Cinematic& movie = *host.cinematic;
    const std::size_t scale = canvas.scale();
    const auto& clips = movie.clips();
    // The opening logos, which carry their own palette, may have HD pictures.
    if (host.config.hd_mode && movie.clip_index() < clips.size()) {
        const cinematics::Clip& clip = clips[static_cast<std::size_t>(movie.clip_index())];
        if (clip.palette) {
            const std::uint32_t id = host.catalog.id(clip.spec.name);
            if (const auto replacement = host.hd.sprite_with_policy(id, scale, *clip.palette,
                                                                    hd::PalettePolicy::StaticPalette)) {
                canvas.blit(*replacement, 0, 0);
                return;
            }
        }
    }
    canvas.blit(render::nearest(movie.picture(), scale), 0, 0);
}

}  // namespace menu_draw

render::Canvas Host::draw_content() {
    ensure_hd();
    const bool main_menu = screen == Screen::Title && !cinematic;
    render::Canvas canvas(main_menu ? 400 : 320, main_menu ? 225 : 200, config.scale, world ? 0 : render::nothing);
    if (cinematic) {
        menu_draw::movie_frame(*this, canvas);
        return canvas;
    }
    if (world) {
        scene(canvas);
        if (screen == Screen::Flight) return canvas;
    }
    if (main_menu) {
        menu_draw::main_menu(*this, canvas);
    } else {
        menu_draw::menu_frame(*this, canvas);
    }
    return canvas;
}

}  // namespace desktop
