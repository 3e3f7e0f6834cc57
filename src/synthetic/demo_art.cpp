#include "synthetic/demo_art.hpp"

#include "synthetic/demo_campaign.hpp"
#include "synthetic/game_data_set.hpp"

namespace synthetic {

Bytes table_picture(const GamePalette&, std::uint32_t id) {
    return ramp_picture(static_cast<std::int32_t>(8 + id % 9), static_cast<std::int32_t>(4 + id % 7));
}

Bytes enemy_picture(const GamePalette&, std::size_t library, std::size_t record, std::uint32_t,
                    const EnemyRecord& values) {
    // The campaign's kinds are drawn at the size their records give: it is their box in flight.
    const std::int32_t width = values.values[demo_value::width];
    const std::int32_t height = values.values[demo_value::height];
    if (enemy_kind(values) && width > 0 && height > 0) return ramp_picture(width, height);
    return ramp_picture(static_cast<std::int32_t>(16 + 2 * record), static_cast<std::int32_t>(12 + library));
}

}  // namespace synthetic
