#include "synthetic/demo_art.hpp"

#include "synthetic/game_data_set.hpp"

namespace synthetic {

Bytes table_picture(const GamePalette&, std::uint32_t id) {
    return ramp_picture(static_cast<std::int32_t>(8 + id % 9), static_cast<std::int32_t>(4 + id % 7));
}

Bytes enemy_picture(const GamePalette&, std::size_t library, std::size_t record, std::uint32_t, const EnemyRecord&) {
    return ramp_picture(static_cast<std::int32_t>(16 + 2 * record), static_cast<std::int32_t>(12 + library));
}

}  // namespace synthetic
