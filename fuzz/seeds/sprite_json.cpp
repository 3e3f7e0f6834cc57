// Sprites as the cache writes them, and the sprite JSON tests' texts.
#include "assets/sprite_json.hpp"
#include "seeds.hpp"
#include "synthetic/pictures.hpp"

namespace fuzz_seeds {

void seeds_sprite_json(Seeds& seeds) {
    seeds.add(assets::sprite_to_json(synthetic::ship_sprite(8, 3)));
    seeds.add(assets::sprite_to_json(assets::Sprite::blank(3, 2)));
    seeds.add(assets::sprite_to_json(assets::Sprite{}));
    add_starting_with(seeds, source_literals("tests/assets/sprite_json_test.cpp"), "{[");
}

}  // namespace fuzz_seeds
