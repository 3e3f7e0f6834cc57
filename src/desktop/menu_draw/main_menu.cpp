// The main menu on the whole 400 x 225 menu canvas, in the compositor's
// marker colours.
#include <array>

#include "desktop/menu_draw/menu_draw.hpp"

namespace desktop::menu_draw {

namespace {

constexpr std::string_view title_word = "MORVAY";
constexpr std::string_view subtitle = "QUENLIGHT";
constexpr std::string_view help_line = "UP/DOWN choose  ENTER/A accept  ESC/B back";

constexpr std::size_t row_count = 8;
constexpr std::array<std::string_view, row_count> labels = {
    "RETURN TO HANGAR", "NEW PILOT", "LOAD / IMPORT", "OPTIONS", "MODS", "HELP / CREDITS", "WATCH INTRO", "QUIT"};
constexpr std::array<std::string_view, row_count> descriptions = {
    "Continue with the current pilot",
    "Register a new pilot and choose difficulty",
    "Load a pilot or import an original save",
    "Graphics, sound and flight controls",
    "Enable mods and review their dependencies",
    "Flight controls and game credits",
    "Play the original introduction",
    "Exit Morvay",
};

constexpr std::int32_t rows_x = 248;
constexpr std::int32_t rows_top = 62;
constexpr std::int32_t row_step = 16;
constexpr std::int32_t rows_width = 136;

// The title word in the title font at twice the canvas scale. Its canvas is
// wider than the word by the font's right margin: text stops once the pen
// passes the canvas width less 6, which would drop a narrow last letter.
void title(const Host& host, render::Canvas& canvas) {
    const render::BitmapFont& font = host.title_font;
    constexpr std::size_t right_margin = 6;
    render::Canvas word(font.text_width(title_word) + right_margin, font.height, 2 * canvas.scale(), render::nothing);
    font.text(word, 0, 0, title_word, menu_art::code_pale);
    const auto s = static_cast<std::int64_t>(canvas.scale());
    canvas.blit(picture_of(word), 258 * s, 22 * s);
}

}  // namespace

void main_menu(Host& host, render::Canvas& canvas) {
    title(host, canvas);
    host.font.text(canvas, 258, 43, subtitle, menu_art::code_grey);
    canvas.rect(rows_x, 57, rows_width, 1, menu_art::code_slate);

    for (std::size_t i = 0; i < row_count; ++i) {
        const std::int32_t top = rows_top + row_step * static_cast<std::int32_t>(i);
        const bool selected = host.selection == i;
        if (selected) {
            canvas.rect(rows_x, top, rows_width, 15, menu_art::code_tint_amber);
            canvas.rect(rows_x, top + 1, 2, 13, menu_art::code_gold);
        }
        fitted(host.title_font, canvas, 258, top + 3, labels[i], 120,
               selected ? menu_art::code_gold : menu_art::code_pale);
    }

    host.main_pilot_card(canvas);

    canvas.rect(20, 204, 364, 18, menu_art::code_tint_steel);
    host.font.text(canvas, 30, 207, help_line, menu_art::code_grey);
    const std::string_view line = !host.status.empty()       ? std::string_view(host.status)
                                  : host.selection < row_count ? descriptions[host.selection]
                                                               : std::string_view();
    const std::uint16_t colour = says_failed(host.status) ? colour_alert : menu_art::code_pale;
    fitted(host.font, canvas, 30, 216, line, 344, colour);
}

}  // namespace desktop::menu_draw
