// The game's own content, namespace "base", made from the game data and the
// built-in object and weapon tables.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "assets/enemy_library.hpp"
#include "assets/fields.hpp"
#include "assets/level.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "legacy_tables/legacy_tables.hpp"

namespace content {

namespace {

namespace names = assets::names;

constexpr std::string_view base_namespace = "base";
constexpr std::size_t sector_count = names::sector_count;
constexpr std::size_t waves_per_sector = names::wave_count;
constexpr std::uint64_t mission_duration = 4700;
constexpr std::uint32_t mission_columns = 9;

// Indexed by object index; indices 0 to 17 have their own text and later ones share salvage_text.
constexpr std::array<std::string_view, 18> shop_texts = {
    "Paired forward guns. Fire automatically with the main fire control and strike air or ground targets.",
    "Twin plasma guns. An always-equipped upgrade that fires alongside the forward guns at airborne targets.",
    "Automatic micro missiles. Fire alongside the forward guns and seek airborne or ground enemies.",
    "Selectable unguided missile launcher. Direct its forward shots at airborne or ground targets.",
    "Selectable rapid-fire cannon. A concentrated stream of rounds for air and ground targets.",
    "Selectable tracking turret. Instantly aims its gunfire at airborne targets; it cannot damage ground targets.",
    "Selectable missile pods. Launch a spread of missiles against airborne targets.",
    "Selectable air-to-air missiles. Seek airborne enemies; they cannot damage ground targets.",
    "Selectable air-to-ground missiles. Seek ground targets; they cannot damage aircraft.",
    "Selectable ground bomb. Damages ground targets and neighboring destructible terrain.",
    "Selectable Energy Grab. Drains susceptible airborne enemies and suppresses their weapons.",
    "One-use Mega Bomb. The bomb control damages visible enemies and terrain and clears hostile shots.",
    "Selectable pulse cannon. A powerful forward energy weapon for air and ground targets.",
    "Selectable forward laser. A high-end forward energy beam for airborne and ground targets.",
    "Selectable Death Ray. Tracks airborne or ground targets with an energy beam.",
    "Extra shielding with 100 charge per module. The equipped module absorbs hits first; a reserve replaces it when "
    "destroyed.",
    "Restores 25 energy. With normal energy full, a smaller recharge goes to the equipped super shield.",
    "Always-equipped damage detector. Shows a scanning target-health display during flight.",
};
constexpr std::string_view salvage_text = "Valuable salvage collected during a mission for credits.";

constexpr std::array<std::string_view, sector_count> sector_names = {
    "Coastal Approach",
    "Inland Works",
    "Command Core",
};

// The in-flight score of each wave, by 9 × (sector − 1) + (wave − 1).
constexpr std::array<std::uint32_t, sector_count * waves_per_sector> wave_scores = {
    8, 2, 4, 7, 6, 2, 3, 4, 6,  //
    3, 2, 4, 8, 6, 2, 8, 1, 6,  //
    8, 4, 1, 7, 6, 2, 3, 4, 6,
};

ContentId id_of(std::string text) { return ContentId(std::move(text)); }

// The table ids all begin with the namespace; the weapon takes the rest.
ContentId projectile_id(std::string_view table_id) {
    // "base:laser" becomes "base:projectile_laser", and an id without the prefix is used whole.
    // Items and weapons both build ids here, so an item's weapon id is formed the same way as the
    // weapon's.
    constexpr std::string_view prefix = "base:";
    if (table_id.starts_with(prefix)) table_id.remove_prefix(prefix.size());
    return id_of("base:projectile_" + std::string(table_id));
}

Art catalog_art(std::uint32_t asset, std::uint32_t width, std::uint32_t height, std::uint32_t frames) {
    Art art;
    art.asset = asset;
    art.logical_width = width;
    art.logical_height = height;
    art.frames = frames;
    return art;
}

// Artwork whose logical size is that of the decoded picture.
Art picture_art(const assets::Catalog& catalog, std::uint32_t asset, std::uint32_t frames) {
    const assets::Sprite picture = catalog.sprite(asset);
    // A frame count of 0 becomes 1, since art_sprite_variant throws on zero frames.
    return catalog_art(asset, static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
                       frames == 0 ? 1 : frames);
}

void add_items(const assets::Catalog& catalog, ContentPack& pack) {
    for (const legacy_tables::LegacyObject& row : legacy_tables::objects()) {
        const std::uint32_t g = row.index;
        ItemDef item;
        item.id = id_of(std::string(row.id));
        item.name = std::string(row.name);
        item.description = std::string(g < shop_texts.size() ? shop_texts[g] : salvage_text);
        item.price = row.price;
        // A table maximum of 0 is taken as 1.
        item.max_count = row.max_count == 0 ? 1 : row.max_count;
        item.initial_count = row.per_purchase;
        // Objects 0 to 14 are weapons and reference a projectile.
        if (g <= 14) item.weapon = projectile_id(row.id);
        // Object 15 is the shield module with 100 charge and object 16 the 25-point recharge,
        // matching their shop texts.
        item.shield = g == 15 ? 100 : g == 16 ? 25 : 0;
        // Objects from 18 on are salvage, worth their price in credits.
        item.credits = g >= 18 ? row.price : 0;
        // Only object 11, the Mega Bomb, is used up.
        item.consumable = g == 11;
        item.special = row.special;
        // An art id of 0 means the object has no picture.
        if (row.art != 0) item.art = picture_art(catalog, row.art, row.frames);
        item.legacy = g;
        pack.items.push_back(std::move(item));
    }
}

WeaponBehavior behavior_of(std::uint32_t index) {
    switch (index) {
        // The behaviour comes from the table index alone; unlisted indices, 0 among them, fly
        // straight.
        case 2: case 4: case 7: case 8: return WeaponBehavior::Homing;
        case 5: case 12: case 13: case 14: return WeaponBehavior::Beam;
        case 6: return WeaponBehavior::Spread;
        case 9: case 11: return WeaponBehavior::Bomb;
        case 10: return WeaponBehavior::EnergyGrab;
        default: return WeaponBehavior::Straight;
    }
}

Target target_of(std::uint32_t index, std::uint32_t code) {
    // Deliberate: the laser hits everything and the turret only aircraft,
    // whatever their codes say.
    if (index == 13) return Target::All;
    if (index == 5) return Target::Air;
    // Codes 1 and 5 strike aircraft and 2 and 4 ground targets; any other code, 0 and 3 included,
    // strikes both.
    if (code == 1 || code == 5) return Target::Air;
    if (code == 2 || code == 4) return Target::Ground;
    return Target::All;
}

void add_weapons(const assets::Catalog& catalog, ContentPack& pack) {
    for (const legacy_tables::LegacyWeapon& row : legacy_tables::weapons()) {
        const std::uint32_t i = row.index;
        WeaponDef weapon;
        weapon.id = projectile_id(row.id);
        weapon.name = std::string(row.name);
        // Damage is held to 1 through INT32_MAX: 0 becomes 1 and 3000000000 becomes 2147483647.
        weapon.damage = row.damage < 1 ? 1 : static_cast<std::int32_t>(std::min<std::uint32_t>(row.damage, INT32_MAX));
        weapon.speed = static_cast<std::int32_t>(std::min<std::uint32_t>(row.speed, INT32_MAX));
        // A cooldown of 0 becomes 1, so it is never zero.
        weapon.cooldown = row.cooldown == 0 ? 1 : row.cooldown;
        weapon.behavior = behavior_of(i);
        weapon.target = target_of(i, row.target_code);
        if (row.art != 0) weapon.art = picture_art(catalog, row.art, row.frames);
        if (i == 0) {
            // Weapon 0 is the paired forward guns, firing from two points 13 pixels either side of
            // centre.
            weapon.offsets = {{-13, 0}, {13, 0}};
        } else {
            weapon.offsets = {{0, 0}};
        }
        weapon.legacy = i;
        pack.weapons.push_back(std::move(weapon));
    }

    // The enemy cannon is not in the tables; enemies with guns refer to it by this id.
    WeaponDef bullet;
    bullet.id = id_of("base:enemy_bullet");
    bullet.name = "Enemy cannon";
    bullet.damage = 3;
    bullet.speed = 4;
    bullet.cooldown = 12;
    bullet.behavior = WeaponBehavior::Straight;
    bullet.target = Target::All;
    bullet.art = catalog_art(66006, 8, 8, 2);
    bullet.offsets = {{0, 0}};
    pack.weapons.push_back(std::move(bullet));
}

// Drops are matched by object index against items already in the pack, so add_items must run
// first. The comparison is done in 64 bits, so a negative value, or one no item has, gives no
// drop.
std::optional<ContentId> drop_of(const ContentPack& pack, std::int32_t object) {
    for (const ItemDef& item : pack.items) {
        if (item.legacy && std::int64_t{*item.legacy} == object) return item.id;
    }
    return std::nullopt;
}

std::optional<EnemyDef> enemy_from(const assets::Catalog& catalog, const ContentPack& pack,
                                   const assets::LegacyEnemy& record, ContentId id) {
    // Enemies are looked up by name. One whose picture is missing or fails to decode is left out,
    // and spawns_of then skips its spawns.
    const std::optional<std::uint32_t> asset = catalog.find(record.name);
    if (!asset) return std::nullopt;
    std::optional<assets::Sprite> picture;
    try {
        picture = catalog.sprite(*asset);
    } catch (const core::Error&) {
        return std::nullopt;  // an enemy without a usable picture is left out
    }
    namespace value = assets::enemy_value;
    const auto& v = record.values;
    EnemyDef enemy;
    enemy.id = std::move(id);
    enemy.name = record.name;
    // Health is at least 1, speed stays within 0 to 128, and a negative reward counts as 0.
    enemy.health = std::max(v[value::hit_points], 1);
    enemy.speed = std::clamp(v[value::speed], 0, 128);
    enemy.reward = static_cast<std::uint32_t>(std::max(v[value::reward], 0));
    // Movement 3 and above marks a ground enemy; movement 0 repeats its path.
    enemy.ground = v[value::movement] >= 3;
    enemy.boss = v[value::boss] != 0;
    enemy.cooldown = static_cast<std::uint32_t>(std::max(v[value::burst_interval], 1));
    const std::int32_t path_points = v[value::path_points];
    // The path uses the smallest of the stated count and both coordinate lists: a count of 12 with
    // lists of 10 gives 10 points, and a count of 0 or less gives none.
    const std::size_t points =
        path_points <= 0 ? 0
                         : std::min({static_cast<std::size_t>(path_points), record.path_x.size(), record.path_y.size()});
    for (std::size_t k = 0; k < points; ++k) enemy.path.push_back({record.path_x[k], record.path_y[k]});
    enemy.repeat = v[value::movement] == 0;
    if (v[value::guns] > 0) enemy.weapon = id_of("base:enemy_bullet");
    enemy.drop = drop_of(pack, v[value::drop]);
    enemy.art = catalog_art(*asset, static_cast<std::uint32_t>(picture->width),
                            static_cast<std::uint32_t>(picture->height),
                            static_cast<std::uint32_t>(std::max(v[value::frames], 1)));
    enemy.legacy = record;
    return enemy;
}

void add_enemies(const assets::Catalog& catalog, ContentPack& pack) {
    // Libraries are numbered from 1, but ids use n - 1 and the record's position p. Ids keep
    // positions even when an enemy is skipped, so spawns naming (library, enemy) still match.
    for (std::size_t n = 1; n <= names::enemy_library_count; ++n) {
        const std::optional<std::uint32_t> library = catalog.find(names::enemy_library(n));
        if (!library) continue;
        std::vector<std::uint8_t> bytes;
        try {
            bytes = catalog.read(*library);
        } catch (const core::Error&) {
            continue;  // an unreadable library is left out like a missing one
        }
        const std::vector<assets::LegacyEnemy> records = assets::LegacyEnemy::library(bytes);
        for (std::size_t p = 0; p < records.size(); ++p) {
            auto enemy = enemy_from(catalog, pack, records[p], id_of(fmt::format("base:enemy_{}_{}", n - 1, p)));
            if (enemy) pack.enemies.push_back(std::move(*enemy));
        }
    }
}

// A value computed from game-file fields that must fit the record's field;
// one that cannot is refused rather than wrapped.
std::int32_t narrow_coordinate(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw core::Error("spawn coordinate outside world bounds");
    }
    return static_cast<std::int32_t>(value);
}

std::vector<SpawnDef> spawns_of(const assets::LegacyMap& level, const std::set<ContentId>& built) {
    std::vector<SpawnDef> spawns;
    std::int64_t trigger = 0;
    for (std::size_t k = 0; k < level.spawns.size(); ++k) {
        const assets::LegacySpawn& record = level.spawns[k];
        // An arrival starts a new group after a link of -1 or 1.
        if (k == 0 || level.spawns[k - 1].link == -1 || level.spawns[k - 1].link == 1) trigger = record.row;
        ContentId enemy = id_of(fmt::format("base:enemy_{}_{}", record.library, record.enemy));
        // Skipped after the trigger update, so a left-out enemy still opens or continues its
        // group.
        if (!built.contains(enemy)) continue;
        // Deliberate: the cut lies at row 139, not at 140 where the tick
        // formula would first turn negative.
        const bool early = trigger < 139;
        SpawnDef spawn;
        // Trigger 10 gives tick 4152 and trigger 138 gives 56; from 139 on, every spawn is at tick
        // 0.
        spawn.tick = early ? static_cast<std::uint64_t>(4472 - 32 * trigger) : 0;
        spawn.enemy = std::move(enemy);
        // Columns are 32 pixels wide and x is the cell centre: column 3 gives 112.
        spawn.x = narrow_coordinate(32 * std::int64_t{record.column} + 16);
        // y is measured from the group's trigger row. Row 152 with trigger 150 gives 64 - 112 =
        // -48 when early and 64 - 136 = -72 when late.
        spawn.y = narrow_coordinate(32 * (std::int64_t{record.row} - trigger) - (early ? 112 : 136));
        // A negative difficulty counts as 0.
        spawn.difficulty = static_cast<std::uint32_t>(std::max(record.difficulty, 0));
        spawns.push_back(std::move(spawn));
    }
    // The sort is stable, so spawns with equal ticks, e.g. every late one at 0, keep file order.
    std::stable_sort(spawns.begin(), spawns.end(),
                     [](const SpawnDef& a, const SpawnDef& b) { return a.tick < b.tick; });
    return spawns;
}

// The tile marker and record file of one tileset, looked up when a level
// first uses the tileset.
struct Tileset {
    std::uint32_t marker = 0;
    std::vector<std::uint8_t> records;
};

class TileBuilder {
public:
    explicit TileBuilder(const assets::Catalog& catalog) : catalog_(catalog) {}

    TileDef make(std::uint32_t tile, std::uint32_t tileset_index) {
        // Tileset indices in cells start at 0; the catalog names start at 1.
        const Tileset& tileset = tileset_of(tileset_index + 1);
        // Each tile record is 8 bytes: the destroyed tile as a 32-bit value, then 16-bit health
        // and 16-bit reward.
        const std::size_t at = std::size_t{8} * tile;
        const std::int32_t destroyed = assets::i32_at(tileset.records, at);
        const std::int16_t health = assets::i16_at(tileset.records, at + 4);
        const std::int16_t reward = assets::i16_at(tileset.records, at + 6);
        TileDef def;
        def.art = catalog_art(picture(tileset.marker, tile), 32, 32, 1);
        def.reward = static_cast<std::uint32_t>(std::max<std::int32_t>(reward, 0));
        // A tile that names itself as its destroyed form gets no destroyed art.
        if (std::int64_t{destroyed} == std::int64_t{tile}) {
            def.health = 0;  // the game's mark of a tile that cannot be destroyed
        } else {
            def.health = health;
            def.destroyed = catalog_art(picture(tileset.marker, destroyed), 32, 32, 1);
        }
        return def;
    }

private:
    // Tile k of a tileset is the picture right after the marker plus k.
    static std::uint32_t picture(std::uint32_t marker, std::int64_t tile) {
        // Marker 500 and tile 3 give picture 504. A result below 0 or past 32 bits throws.
        const std::int64_t id = std::int64_t{marker} + 1 + tile;
        if (id < 0 || id > std::int64_t{UINT32_MAX}) throw core::Error("art asset ID overflow");
        return static_cast<std::uint32_t>(id);
    }

    // Each tileset is read once and memoised. References stay usable after later inserts because
    // std::map nodes do not move.
    const Tileset& tileset_of(std::uint32_t number) {
        auto found = tilesets_.find(number);
        if (found != tilesets_.end()) return found->second;
        Tileset tileset;
        tileset.marker = catalog_.id(names::tile_marker(number));
        tileset.records = catalog_.named(names::tile_record_file(number));
        return tilesets_.emplace(number, std::move(tileset)).first->second;
    }

    const assets::Catalog& catalog_;
    std::map<std::uint32_t, Tileset> tilesets_;
};

void terrain_of(const assets::LegacyMap& level, TileBuilder& tiles, MissionDef& mission) {
    // Each (tile, tileset) pair gets the next number when it first appears.
    // An open-addressed table with room for every cell keeps the lookup to
    // a probe or two: a tree of pairs cost some 3 ms of a 35 ms start-up
    // with levels of many tile kinds.
    constexpr std::size_t slots = 2048;  // a power of two above the level's cell count
    static_assert(slots > assets::level_cell_count);
    constexpr std::uint32_t empty = UINT32_MAX;
    std::vector<std::uint32_t> keys(slots, empty);
    std::vector<std::uint64_t> numbers(slots);
    // This keeps at least one slot empty, so the probe loop below always ends.
    if (level.cells.size() >= slots) throw core::Error("level has too many cells");
    mission.layout.reserve(level.cells.size());
    for (const auto& cell : level.cells) {
        // The tile sits above the two low bits, which hold the tileset: tile 5 of tileset 2 is key
        // 22.
        const std::uint32_t pair = (std::uint32_t{cell.tile} << 2) | cell.tileset;
        // A multiplicative hash, masked to the 2048 slots; collisions step to the next slot.
        std::size_t slot = (pair * 2654435761u) & (slots - 1);
        while (keys[slot] != empty && keys[slot] != pair) slot = (slot + 1) & (slots - 1);
        if (keys[slot] == empty) {
            keys[slot] = pair;
            numbers[slot] = mission.tiles.size();
            // Tile definitions are numbered in order of first appearance, and layout holds those
            // numbers, one per cell in cell order.
            mission.tiles.push_back(tiles.make(cell.tile, cell.tileset));
        }
        mission.layout.push_back(numbers[slot]);
    }
}

Art briefing_art(std::size_t sector, std::size_t wave) {
    Art art;
    // The paths are relative to the owner's root; with no asset set, art_sprite_variant always
    // reads these PNGs.
    art.png = fmt::format("briefings/sector_{}_wave_{}_sd.png", sector, wave);
    art.hd_png = fmt::format("briefings/sector_{}_wave_{}_hd.png", sector, wave);
    art.logical_width = 320;
    art.logical_height = 200;
    art.frames = 1;
    return art;
}

void add_missions(const assets::Catalog& catalog, ContentPack& pack) {
    std::set<ContentId> built;
    // Spawns are built only for enemies that made it into the pack, so add_enemies must run first.
    for (const EnemyDef& enemy : pack.enemies) built.insert(enemy.id);
    // One builder serves every level, so each tileset's records are read once for the whole pack.
    TileBuilder tiles(catalog);
    for (std::size_t s = 1; s <= sector_count; ++s) {
        std::vector<ContentId> sector_missions;
        for (std::size_t w = 1; w <= waves_per_sector; ++w) {
            const std::optional<std::uint32_t> file = catalog.find(names::level_file(s, w));
            // A missing level file leaves its wave out.
            if (!file) continue;
            const assets::LegacyMap level = assets::LegacyMap::decode(catalog.read(*file));
            MissionDef mission;
            mission.id = id_of(fmt::format("base:sector_{}_wave_{}", s, w));
            mission.name = fmt::format("Sector {} / Wave {}", s, w);
            mission.art = briefing_art(s, w);
            mission.duration = mission_duration;
            mission.auto_complete = true;
            mission.spawns = spawns_of(level, built);
            terrain_of(level, tiles, mission);
            mission.columns = mission_columns;
            // Set whether or not the next level exists: validation refuses a
            // gap in a sector's waves.
            if (w < waves_per_sector) mission.next = id_of(fmt::format("base:sector_{}_wave_{}", s, w + 1));
            // Scores are looked up by sector and wave; a score that is not found leaves the
            // mission without music.
            mission.music = catalog.find(names::flight_score(wave_scores[waves_per_sector * (s - 1) + (w - 1)]));
            mission.legacy_map = *file;
            sector_missions.push_back(mission.id);
            pack.missions.push_back(std::move(mission));
        }
        // A sector with no level files gets no campaign.
        if (sector_missions.empty()) continue;
        CampaignDef campaign;
        campaign.id = id_of(fmt::format("base:sector_{}", s));
        campaign.name = std::string(sector_names[s - 1]);
        campaign.missions = std::move(sector_missions);
        pack.campaigns.push_back(std::move(campaign));
    }
}

}  // namespace

Registry Registry::base(const assets::Catalog& catalog) {
    Registry registry;
    // The root is registered under "base" before the pack is applied, so PNG artwork such as
    // briefings can be found under it.
    registry.roots.emplace(std::string(base_namespace), catalog.root());
    ContentPack pack;
    // The order matters: items come before enemies for drop lookups, and enemies before missions
    // for the built set.
    add_items(catalog, pack);
    add_weapons(catalog, pack);
    add_enemies(catalog, pack);
    add_missions(catalog, pack);
    registry.apply(std::move(pack), base_namespace);
    // The finished registry is validated before it is returned.
    registry.validate();
    return registry;
}

}  // namespace content
