#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/palette.hpp"
#include "core/rgba_image.hpp"
#include "render/canvas.hpp"

// The menus' full-colour background. Menu screens draw into an ordinary
// canvas, leaving 256 where the artwork shows and codes 257 to 264 where it
// shows tinted, as a fixed colour or as the mission's briefing picture;
// compose turns such a canvas into the RGBA frame.
namespace menu_art {

// Canvas codes read by compose.
inline constexpr std::uint16_t code_artwork = 256;
inline constexpr std::uint16_t code_tint_night = 257;
inline constexpr std::uint16_t code_tint_steel = 258;
inline constexpr std::uint16_t code_tint_amber = 259;
inline constexpr std::uint16_t code_pale = 260;
inline constexpr std::uint16_t code_grey = 261;
inline constexpr std::uint16_t code_gold = 262;
inline constexpr std::uint16_t code_slate = 263;
inline constexpr std::uint16_t code_briefing = 264;

// The built-in picture's size.
inline constexpr std::uint32_t bundled_width = 1586;
inline constexpr std::uint32_t bundled_height = 992;
// The dimmed side panels beside letterboxed flights.
inline constexpr std::uint32_t sidebar_width = 800;
inline constexpr std::uint32_t sidebar_height = 450;
// The briefing strip in logical pixels, and the display scales it accepts.
inline constexpr std::uint32_t briefing_width = 132;
inline constexpr std::uint32_t briefing_height = 70;
inline constexpr std::size_t max_briefing_scale = 8;

// A canvas size the artwork has been resized for.
struct CanvasSize {
    std::size_t scale = 0;
    std::size_t width = 0;
    std::size_t height = 0;

    friend auto operator<=>(const CanvasSize&, const CanvasSize&) = default;
};

// The briefing picture at its display size, and the key by which the caller
// recognises it.
struct Briefing {
    std::string key;
    core::RgbaImage image;
};

class MenuArt {
public:
    // The built-in artwork; no resized copies, no briefing. It decodes on a
    // thread of its own, which the first use of the artwork waits for.
    static MenuArt bundled();
    // Any non-empty RGBA picture as the artwork; throws "invalid menu
    // artwork" for an empty or malformed one.
    explicit MenuArt(core::RgbaImage art);

    // The RGBA frame of a menu canvas, 4 bytes per pixel with alpha 255. The
    // artwork is resized to fill each new canvas size once and kept.
    std::vector<std::uint8_t> compose(const render::Canvas& canvas, const assets::Palette& palette, bool scanlines);
    // The same into `out`, resized to fit, so a frame loop reuses its storage.
    void compose_into(const render::Canvas& canvas, const assets::Palette& palette, bool scanlines,
                      std::vector<std::uint8_t>& out);

    // The artwork filled into 800 x 450 and dimmed to 23 %, opaque.
    core::RgbaImage sidebars() const;

    // The first of `cells` equal cells of the strip, filled into 132 x 70
    // times the display scale, becomes the briefing under `key`. Throws
    // "invalid briefing strip", "invalid briefing display scale" or "empty
    // briefing image", keeping the previous briefing.
    void set_briefing(std::string key, const core::RgbaImage& strip, std::uint32_t cells, std::size_t display_scale);
    void clear_briefing() { briefing_.reset(); }

    const core::RgbaImage& art() const { return art_.get(); }
    const std::map<CanvasSize, core::RgbaImage>& resized() const { return resized_; }
    const std::optional<Briefing>& briefing() const { return briefing_; }

private:
    explicit MenuArt(std::shared_future<core::RgbaImage> art);
    const core::RgbaImage& resized_for(const render::Canvas& canvas);

    std::shared_future<core::RgbaImage> art_;
    std::map<CanvasSize, core::RgbaImage> resized_;
    std::optional<Briefing> briefing_;
};

}  // namespace menu_art
