/*
 * Maps a mouse position in the window to menu coordinates and then to a menu row. menu_point
 * scales the position inside the presentation viewport to a 320 by 200 canvas during a mission or
 * cinematic, otherwise to 400 by 225, and shifts by (40, 12) on every screen but the title.
 * menu_row_at takes that point and finds the row: title and hangar use fixed boxes of 16-pixel
 * rows, and other screens a scrolling list of 11-pixel rows.
 */
#include <cstdint>

#include "desktop/menus/menus.hpp"

namespace desktop {

namespace {

// A hit box in menu coordinates, bounds inclusive.
struct Box {
    std::int32_t left, top, right, bottom;
    bool holds(std::int32_t x, std::int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Both boxes are 128 pixels tall, eight rows of 16.
constexpr Box title_box{248, 62, 383, 189};
constexpr Box hangar_box{164, 42, 299, 169};
constexpr std::int32_t big_row_height = 16;
constexpr std::int32_t list_top = 44;
constexpr std::int32_t list_row_height = 11;
constexpr std::int32_t list_bottom = 153;
// The list shows ten rows from eight above the selection on.
constexpr std::size_t rows_above_selection = 8;

std::int32_t list_right(Screen screen) {
    switch (screen) {
        case Screen::MissionSelect: return 145;
        case Screen::Shop: return 159;
        default: return 299;
    }
}

}  // namespace

std::optional<MenuPoint> menu_point(const Host& host, std::int32_t window_width, std::int32_t window_height,
                                    std::int32_t mouse_x, std::int32_t mouse_y) {
    const Rect view = presentation_viewport(host, window_width, window_height);
    // In 64 bits: the window's corners may lie anywhere in 32 bits.
    const std::int64_t vx = view.x, vy = view.y, vw = view.width, vh = view.height;
    // Points outside the viewport give no menu point, and the width and height checks keep the
    // divisions below from dividing by zero.
    if (vw <= 0 || vh <= 0 || mouse_x < vx || mouse_x >= vx + vw || mouse_y < vy || mouse_y >= vy + vh) {
        return std::nullopt;
    }
    const std::int64_t dx = mouse_x - vx;
    const std::int64_t dy = mouse_y - vy;
    if (host.world || host.cinematic) {
        // With a viewport 640 wide, dx 320 maps to x 160.
        return MenuPoint{static_cast<std::int32_t>(dx * 320 / vw), static_cast<std::int32_t>(dy * 200 / vh)};
    }
    const auto x = static_cast<std::int32_t>(dx * 400 / vw);
    const auto y = static_cast<std::int32_t>(dy * 225 / vh);
    if (host.screen == Screen::Title) return MenuPoint{x, y};
    // Other screens are drawn at (40, 12) in the menu canvas.
    return MenuPoint{x - 40, y - 12};
}

std::optional<std::size_t> menu_row_at(Screen screen, std::size_t selection, std::size_t row_count, std::int32_t x,
                                       std::int32_t y) {
    std::optional<std::size_t> row;
    if (screen == Screen::Title || screen == Screen::Hangar) {
        const Box& box = screen == Screen::Title ? title_box : hangar_box;
        // On the title screen y 100 gives row (100 - 62) / 16 = 2.
        if (box.holds(x, y)) row = static_cast<std::size_t>((y - box.top) / big_row_height);
    } else {
        const Box box{20, list_top, list_right(screen), list_bottom};
        // The list scrolls with the selection: selection 12 starts at row 4, and y 66 then hits
        // row 4 + (66 - 44) / 11 = 6.
        const std::size_t first = selection < rows_above_selection ? 0 : selection - rows_above_selection;
        if (box.holds(x, y)) row = first + static_cast<std::size_t>((y - list_top) / list_row_height);
    }
    // A hit below the last real row gives no row.
    if (row && *row < row_count) return row;
    return std::nullopt;
}

}  // namespace desktop
