/*
 * Decodes an enemy library, a run of 528-byte records, into LegacyEnemy values. library checks
 * that the size is a whole number of records and hands each slice to record. record reads a
 * zero-ended name from the first 16 bytes, then 26 little-endian 32-bit values, six gun tables and
 * two path tables of 16-bit values. Any bad record throws, so no partial library is returned.
 */
#include "assets/enemy_library.hpp"

#include <algorithm>

#include "assets/fields.hpp"
#include "core/text.hpp"

namespace assets {

namespace {
// The fields tile the record with no gap: 16 + 26*4 = 120, 120 + 6*48 = 408, 408 + 60 = 468, and
// 468 + 60 = 528.
constexpr std::size_t values_offset = 16;
constexpr std::size_t guns_offset = 120;
constexpr std::size_t gun_table_size = 2 * enemy_max_guns;
constexpr std::size_t path_x_offset = 408;
constexpr std::size_t path_y_offset = 468;

template <std::size_t N>
void read_i16s(std::span<const std::uint8_t> bytes, std::size_t offset, std::array<std::int16_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = i16_at(bytes, offset + 2 * i);
}
}  // namespace

LegacyEnemy LegacyEnemy::record(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != enemy_record_size) throw core::Error("truncated enemy library");
    LegacyEnemy enemy;
    const auto name_bytes = bytes.first(enemy_name_size);
    // A name with no zero byte takes all 16 bytes.
    const auto name_end = std::find(name_bytes.begin(), name_bytes.end(), std::uint8_t{0});
    enemy.name.assign(name_bytes.begin(), name_end);
    core::require_utf8(enemy.name);
    for (std::size_t i = 0; i < enemy_value_count; ++i) enemy.values[i] = i32_at(bytes, values_offset + 4 * i);
    // Compared unsigned, so a negative count is refused too.
    if (static_cast<std::uint32_t>(enemy.values[enemy_value::path_points]) > enemy_max_path ||
        static_cast<std::uint32_t>(enemy.values[enemy_value::guns]) > enemy_max_guns) {
        throw core::Error("invalid enemy path or guns");
    }
    // Every table entry is read whatever the counts say; the counts are only bounded.
    for (std::size_t t = 0; t < enemy_gun_tables; ++t) read_i16s(bytes, guns_offset + gun_table_size * t, enemy.guns[t]);
    read_i16s(bytes, path_x_offset, enemy.path_x);
    read_i16s(bytes, path_y_offset, enemy.path_y);
    return enemy;
}

std::vector<LegacyEnemy> LegacyEnemy::library(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % enemy_record_size != 0) throw core::Error("truncated enemy library");
    std::vector<LegacyEnemy> records;
    records.reserve(bytes.size() / enemy_record_size);
    for (std::size_t at = 0; at < bytes.size(); at += enemy_record_size) {
        records.push_back(record(bytes.subspan(at, enemy_record_size)));
    }
    return records;
}

}  // namespace assets
