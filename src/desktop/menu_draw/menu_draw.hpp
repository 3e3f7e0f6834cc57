#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content/art.hpp"
#include "desktop/host/host.hpp"
#include "menu_art/menu_art.hpp"
#include "render/canvas.hpp"
#include "render/font.hpp"

// What the menu drawing's files share: the colours and places every screen
// uses, the small rules behind the status line, the scroll bar, the item
// picture and the briefing key, and text drawing in one call. Only
// src/desktop/ and its tests include this.
namespace desktop::menu_draw {

// ---- Colours ------------------------------------------------------------------

// Text colours over the palette (a glyph's own indices shifted by colour - 1).
inline constexpr std::uint16_t colour_bright = 48;  // titles, selected labels
inline constexpr std::uint16_t colour_note = 8;     // notes and good news
inline constexpr std::uint16_t colour_plain = 1;    // labels as drawn
inline constexpr std::uint16_t colour_hint = 144;   // hints, captions
inline constexpr std::uint16_t colour_alert = 34;   // failures

// Fixed colours, each turned into the palette index nearest to it where it is
// drawn, so a palette change shows on the next frame.
inline constexpr Colour flight_panel_fill = {12, 20, 27};
inline constexpr Colour panel_border = {58, 78, 89};
inline constexpr Colour selected_fill = {35, 42, 40};
inline constexpr Colour scroll_track = {42, 57, 65};

std::uint16_t nearest(const Host& host, Colour colour);

// ---- Layout of the menu frame ---------------------------------------------------

// The list: ten rows of 11 pixels from y 44, eight rows kept above the selection.
inline constexpr std::int32_t list_top = 44;
inline constexpr std::int32_t list_row_height = 11;
inline constexpr std::size_t list_rows_shown = 10;
inline constexpr std::size_t rows_above_selection = 8;
inline constexpr std::int32_t scroll_x = 303;
inline constexpr std::int32_t scroll_height = 110;
inline constexpr std::int32_t min_thumb_height = 5;

// The first row the list shows.
std::size_t first_visible(std::size_t selection);

// The scroll bar's thumb, in logical pixels.
struct Thumb {
    std::int32_t top = 0;
    std::int32_t height = 0;
    friend bool operator==(const Thumb&, const Thumb&) = default;
};
// The thumb for `rows` rows seen from row `first`; none for ten rows or fewer.
std::optional<Thumb> scroll_thumb(std::size_t rows, std::size_t first);

// ---- The status line ------------------------------------------------------------

// Whether the status, lower-cased, says something "failed".
bool says_failed(std::string_view status);
// Colour 8 for a status that reports success by one of the known
// beginnings, else 34 (always 34 for a failure).
std::uint16_t status_colour(std::string_view status);

// ---- Pictures -------------------------------------------------------------------

// An item's picture fitted into 40 x 32 logical pixels, keeping its shape.
inline constexpr std::int32_t item_box_width = 40;
inline constexpr std::int32_t item_box_height = 32;
struct Fit {
    std::int32_t width = 1;
    std::int32_t height = 1;
    friend bool operator==(const Fit&, const Fit&) = default;
};
Fit picture_fit(std::uint32_t width, std::uint32_t height);

// A canvas's device pixels as a picture, to be copied onto another canvas.
assets::Sprite picture_of(const render::Canvas& canvas);

// The key of a mission's briefing picture: the owner, the art's JSON, the HD
// setting and the scale; catalog pictures carry the "indexed:" prefix.
std::string briefing_key(bool catalog_picture, std::string_view owner, const content::Art& art, bool hd,
                         std::size_t scale);

// Where the briefing picture (or the layout preview) goes, in logical pixels.
inline constexpr std::int32_t briefing_x = 160;
inline constexpr std::int32_t briefing_y = 66;
inline constexpr std::int32_t briefing_width = static_cast<std::int32_t>(menu_art::briefing_width);
inline constexpr std::int32_t briefing_height = static_cast<std::int32_t>(menu_art::briefing_height);
// The layout preview's most columns and largest cell.
inline constexpr std::uint32_t preview_columns = 12;
inline constexpr std::uint32_t preview_max_cell = 32;

// ---- Texts ------------------------------------------------------------------------

// The difficulty's name in capitals: "TRAINING", "ROOKIE", "VETERAN", "ELITE"
// for the settings' difficulty 0..3; the number itself for anything else.
std::string difficulty_caption(std::uint32_t difficulty);

// The name of the pilot's next mission, or its id when the registry has no
// such mission.
std::string next_mission_name(const Host& host);

// Text fitted to `width` pixels of the font and drawn at (x, y).
void fitted(const render::BitmapFont& font, render::Canvas& canvas, std::int32_t x, std::int32_t y,
            std::string_view text, std::int64_t width, std::uint16_t colour);
// Text wrapped to `width` pixels, its first `lines` lines drawn from (x, y)
// `step` pixels apart.
void wrapped(const render::BitmapFont& font, render::Canvas& canvas, std::int32_t x, std::int32_t y,
             std::string_view text, std::int64_t width, std::size_t lines, std::int32_t step, std::uint16_t colour);

// ---- Pieces of a frame ------------------------------------------------------------

// The main menu on the 400 x 225 canvas.
void main_menu(Host& host, render::Canvas& canvas);
// A menu screen on the 320 x 200 canvas.
void menu_frame(Host& host, render::Canvas& canvas);
// The hangar's seven big rows.
void hangar_menu(Host& host, render::Canvas& canvas);
// The list of rows with its selection, and the scroll bar.
void row_list(const Host& host, render::Canvas& canvas, const std::vector<std::string>& rows);
// The movie's current picture.
void movie_frame(Host& host, render::Canvas& canvas);

}  // namespace desktop::menu_draw
