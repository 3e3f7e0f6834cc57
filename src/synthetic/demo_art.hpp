#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/sprite.hpp"
#include "synthetic/bytes.hpp"
#include "synthetic/writers.hpp"

// The synthetic set's pictures of the object and weapon tables (items,
// shots, the enemy bullet) and of the enemies, drawn for the demo palette.
namespace synthetic {

// The picture of catalog entry `id` of the object and weapon tables.
Bytes table_picture(const GamePalette& palette, std::uint32_t id);
// Frame `frame` of the picture of record `record` (from 0) of enemy library
// `library` (1 to 4).
Bytes enemy_picture(const GamePalette& palette, std::size_t library, std::size_t record, std::uint32_t frame,
                    const EnemyRecord& values);

// What an enemy is drawn as, from its record. The campaign's kinds (see
// `enemy_kind`) are drawn as their kind, at the size their records give:
// scouts as saucers, fighters, divers as gunships, bombers, tanks, turrets
// as emplacements, bosses as fortresses. Other records: a boss (value 12)
// is a fortress in the air or a crawler on the ground (value 21 of 3 or
// more); a ground unit without guns (value 22) is a carrier, one without
// speed (value 18) an emplacement, others tanks or launchers; an aircraft
// of 60 hit points or more (value 13) is a bomber, a fast one (speed 5 or
// more) an interceptor, others fighters, gunships or saucers by their place
// in the library. Sizes: fighter, gunship, tank and launcher 24 x 24,
// interceptor 20 x 24, bomber 32 x 28, saucer and emplacement 22 x 22,
// carrier 20 x 26, fortress 56 x 44, crawler 48 x 48.
enum class EnemyLook { fighter, interceptor, bomber, gunship, saucer, fortress, tank, emplacement, carrier, launcher, crawler };
EnemyLook enemy_look(std::size_t library, std::size_t record, const EnemyRecord& values);
assets::Sprite enemy_sprite(std::size_t library, std::size_t record, std::uint32_t frame, const EnemyRecord& values);

// The pictures of the table entries and of the enemies' shots that are not
// in the tables (their first ids 66001, 66004, 66113, 66125, 66129), by id;
// nullopt for ids that are none of them.
std::optional<assets::Sprite> shot_or_item_sprite(std::uint32_t id);
// The enemies' own shot pictures that the tables do not list: id and picture.
std::vector<std::pair<std::uint32_t, assets::Sprite>> enemy_shot_sprites();

}  // namespace synthetic
