// The synthetic game data's palette and the renderer tests' sample palette,
// one byte short, one byte over.
#include "seeds.hpp"
#include "synthetic/pictures.hpp"
#include "synthetic/writers.hpp"

namespace fuzz_seeds {

void seeds_palette(Seeds& seeds) {
    const auto game = synthetic::GamePalette().bytes();
    seeds.add(game);
    seeds.add(std::span(game).first(game.size() - 1));
    auto over = game;
    over.push_back(63);
    seeds.add(over);
    // The sample palette is in 8-bit components; a 6-bit file of it.
    const auto sample = synthetic::sample_game_palette();
    std::vector<std::uint8_t> six_bit;
    for (const std::uint8_t v : sample) six_bit.push_back(static_cast<std::uint8_t>(v >> 2));
    seeds.add(six_bit);
}

}  // namespace fuzz_seeds
