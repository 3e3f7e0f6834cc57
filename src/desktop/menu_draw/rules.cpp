// The small rules every menu screen shares: colours, the scroll thumb, the
// status colour, the item picture's fit, the briefing key and text drawing.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/case_map.hpp"
#include "core/text.hpp"
#include "desktop/menu_draw/menu_draw.hpp"
#include "desktop/menus/verbs.hpp"
#include "render/rounding.hpp"

namespace desktop::menu_draw {

namespace {

// Status lines that begin with these report success. Compared exactly, case
// and trailing spaces included.
constexpr std::array<std::string_view, 23> good_news = {
    "Saved ",          "Enter ",           "Press ",           "Loaded ",
    "Imported ",       "New pilot ",       "Mods applied",     "Deselected ",
    "Enabled ",        "Selected ",        "Pilot ID",         "Sale complete",
    "Settings saved",  "Weapon equipped",  "Purchase complete", "Primary equipment",
    "Default bindings", "Binding change cancelled", "Mod selection unchanged", "Pilot load cancelled",
    "Mission complete", "Review differences", "Changes pending",
};

}  // namespace

std::uint16_t nearest(const Host& host, Colour colour) {
    return closest(host.palette, colour[0], colour[1], colour[2]);
}

std::size_t first_visible(std::size_t selection) {
    return selection < rows_above_selection ? 0 : selection - rows_above_selection;
}

std::optional<Thumb> scroll_thumb(std::size_t rows, std::size_t first) {
    if (rows <= list_rows_shown) return std::nullopt;
    const std::size_t shown = std::min(rows - std::min(first, rows), list_rows_shown);
    const std::int32_t height = std::max(static_cast<std::int32_t>(shown * scroll_height / rows), min_thumb_height);
    // A thumb raised to its least height would hang below the track's end
    // near the bottom of a long list, so it starts no lower than that end
    // minus its height. Thumbs of their own height always fit.
    const std::int32_t top = list_top + static_cast<std::int32_t>(first * scroll_height / rows);
    return Thumb{std::min(top, list_top + scroll_height - height), height};
}

bool says_failed(std::string_view status) { return core::to_lower(status).find("failed") != std::string::npos; }

std::uint16_t status_colour(std::string_view status) {
    if (says_failed(status)) return colour_alert;
    const bool good = std::any_of(good_news.begin(), good_news.end(),
                                  [&](std::string_view start) { return status.starts_with(start); });
    return good ? colour_note : colour_alert;
}

Fit picture_fit(std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float factor = std::min(static_cast<float>(item_box_width) / w, static_cast<float>(item_box_height) / h);
    return Fit{std::max(render::round_i32(w * factor), 1), std::max(render::round_i32(h * factor), 1)};
}

assets::Sprite picture_of(const render::Canvas& canvas) {
    return assets::Sprite{canvas.width(), canvas.height(), {canvas.pixels().begin(), canvas.pixels().end()}};
}

std::string briefing_key(bool catalog_picture, std::string_view owner, const content::Art& art, bool hd,
                         std::size_t scale) {
    return fmt::format("{}{}:{}:{}:{}", catalog_picture ? "indexed:" : "", owner, art.to_json(), hd, scale);
}

std::string difficulty_caption(std::uint32_t difficulty) { return core::ascii_upper(difficulty_name(difficulty)); }

std::string next_mission_name(const Host& host) {
    const auto& missions = host.active_mods.registry.missions;
    const auto found = missions.find(host.pilot.mission);
    return found == missions.end() ? std::string(host.pilot.mission.str()) : found->second.name;
}

void fitted(const render::BitmapFont& font, render::Canvas& canvas, std::int32_t x, std::int32_t y,
            std::string_view text, std::int64_t width, std::uint16_t colour) {
    font.text(canvas, x, y, fit_text(font, text, width), colour);
}

void wrapped(const render::BitmapFont& font, render::Canvas& canvas, std::int32_t x, std::int32_t y,
             std::string_view text, std::int64_t width, std::size_t lines, std::int32_t step, std::uint16_t colour) {
    const std::vector<std::string> all = wrap_text(font, text, width);
    for (std::size_t i = 0; i < std::min(lines, all.size()); ++i) {
        font.text(canvas, x, y + static_cast<std::int32_t>(i) * step, all[i], colour);
    }
}

}  // namespace desktop::menu_draw
