// The one place where the limits of content live: every definition of a
// registry is checked against them, and every reference between definitions
// must name an existing definition. The first failure is thrown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "core/text.hpp"

namespace content {

namespace {

// Every check throws through here, so Registry::validate stops at the first failing definition.
[[noreturn]] void fail(std::string message) { throw core::Error(std::move(message)); }

void check_name(std::string_view name) {
    // Size counts bytes. A name made only of white space fails, and so does one longer than 128
    // bytes.
    if (name.size() > 128 || core::trim_white_space(name).empty()) fail("content name must contain 1–128 bytes");
}

void check_script(const std::optional<std::string>& script) {
    // An absent script is allowed, but a present one must be 1 to 4096 bytes, so an empty string
    // fails.
    if (script && (script->empty() || script->size() > 4096)) fail("invalid script path length");
}

bool path_length_ok(const std::optional<std::string>& path) {
    return !path || (!path->empty() && path->size() <= 4096);
}

void check_art(const std::optional<Art>& art) {
    if (!art) return;
    // Widened to 64 bits before multiplying. The area cap is tighter than the side caps: 1024 by
    // 1024 gives 1048576 and passes, while 2048 by 1024 gives 2097152 and fails.
    const std::uint64_t width = art->logical_width;
    const std::uint64_t height = art->logical_height;
    const bool dimensions = width >= 1 && width <= 4096 && height >= 1 && height <= 4096 && art->frames >= 1 &&
                            art->frames <= 256 && width * height <= 1048576;
    if (!dimensions) fail("invalid artwork dimensions/frames");
    // Fails when both are set and when both are absent.
    if (art->asset.has_value() == art->png.has_value()) fail("art requires exactly one of asset or png");
    if (!path_length_ok(art->png)) fail("invalid artwork path length");
    if (!path_length_ok(art->hd_png)) fail("invalid HD artwork path length");
    // The last frame's id, asset + frames - 1, must fit in 32 bits. For example, asset 4294967295
    // with 2 frames gives 4294967296 and fails.
    if (art->asset && std::uint64_t{*art->asset} + art->frames - 1 > UINT32_MAX) {
        fail("art animation asset ID overflow");
    }
}

std::int64_t magnitude(std::int32_t value) {
    // The negation happens in 64 bits, so -2147483648 gives 2147483648 instead of overflowing.
    return value < 0 ? -std::int64_t{value} : std::int64_t{value};
}

// Both ends belong to the world: the range is not that of a 16-bit number.
bool in_world(std::int32_t value) { return value >= -32768 && value <= 32768; }

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A relative path inside the package naming a file with the extension mus
// (any letter case). Both slashes separate; empty components and "." after
// the first component are skipped.
bool package_local_mus(std::string_view file) {
    // Rejects absolute forms: a leading slash or backslash, and a drive prefix such as C:.
    if (file.empty() || file.size() > 512) return false;
    if (is_separator(file.front())) return false;
    if (file.size() >= 2 && is_ascii_letter(file[0]) && file[1] == ':') return false;
    std::string_view last;
    std::size_t start = 0;
    // Looping until start passes size also visits the component after a trailing separator, as an
    // empty one. For "music/./theme.MUS" the components are music, . and theme.MUS, so last ends
    // as theme.MUS.
    while (start <= file.size()) {
        std::size_t end = start;
        while (end < file.size() && !is_separator(file[end])) ++end;
        const std::string_view component = file.substr(start, end - start);
        // A .. component fails wherever it appears.
        if (component == "..") return false;
        if (component == "." && start == 0) return false;
        if (!component.empty() && component != ".") last = component;
        start = end + 1;
    }
    const std::size_t dot = last.rfind('.');
    // A name with no dot fails, and so does one whose last dot is its first character, such as
    // .mus, since it has no stem.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = last.substr(dot + 1);
    // OR with 0x20 folds an ASCII upper-case letter to lower case, so each position accepts
    // exactly the upper and lower forms of its letter.
    return extension.size() == 3 && (extension[0] | 0x20) == 'm' && (extension[1] | 0x20) == 'u' &&
           (extension[2] | 0x20) == 's';
}

// A plain membership test in one kind's map; the same id in another kind does not count.
template <typename Map>
bool names(const Map& kind, const ContentId& id) {
    return kind.contains(id);
}

void check_weapon(const WeaponDef& weapon) {
    check_name(weapon.name);
    check_script(weapon.script);
    // A Scripted weapon fires only through its script, so it must have one.
    if (weapon.behavior == WeaponBehavior::Scripted && !weapon.script) {
        fail(fmt::format("scripted weapon {} requires a script", weapon.id));
    }
    const bool valid = weapon.damage >= 1 && weapon.damage <= 100000 && weapon.cooldown != 0 &&
                       magnitude(weapon.speed) <= 128 && weapon.offsets.size() <= 64;
    if (!valid) fail(fmt::format("invalid weapon {}", weapon.id));
    for (const auto& offset : weapon.offsets) {
        if (!in_world(offset.x) || !in_world(offset.y)) fail("weapon offset outside world bounds");
    }
    if (weapon.legacy && *weapon.legacy > 14) fail("invalid original projectile ID");
    check_art(weapon.art);
}

void check_item(const Registry& registry, const ItemDef& item) {
    check_name(item.name);
    check_script(item.script);
    if (item.description.size() > 4096) fail(fmt::format("item {} description exceeds 4096 bytes", item.id));
    // initial_count must lie between 1 and max_count, so a max of 5 with an initial count of 6
    // fails.
    const bool counts = item.max_count >= 1 && item.max_count <= 1000000 && item.initial_count >= 1 &&
                        item.initial_count <= item.max_count;
    if (!counts) fail(fmt::format("invalid item {}", item.id));
    // The shield may be negative; only its magnitude is capped.
    if (magnitude(item.shield) > 100000 || (item.legacy && *item.legacy > 23)) {
        fail("invalid item effects/original ID");
    }
    // References are looked up in the whole registry, so an item may name a weapon from another
    // namespace.
    if (item.weapon && !names(registry.weapons, *item.weapon)) {
        fail(fmt::format("item {} references missing weapon {}", item.id, *item.weapon));
    }
    check_art(item.art);
}

void check_enemy(const Registry& registry, const EnemyDef& enemy) {
    check_name(enemy.name);
    check_script(enemy.script);
    const bool valid = enemy.health >= 1 && enemy.health <= 100000 && enemy.cooldown != 0 &&
                       magnitude(enemy.speed) <= 128 && enemy.path.size() <= 1024;
    if (!valid) fail(fmt::format("invalid enemy {}", enemy.id));
    for (const auto& point : enemy.path) {
        if (!in_world(point.x) || !in_world(point.y)) fail("enemy path outside world bounds");
    }
    // The weapon must be a registered weapon, and the drop must be a registered item.
    if (enemy.weapon && !names(registry.weapons, *enemy.weapon)) {
        fail(fmt::format("enemy {} references missing weapon {}", enemy.id, *enemy.weapon));
    }
    if (enemy.drop && !names(registry.items, *enemy.drop)) {
        fail(fmt::format("enemy {} references missing drop {}", enemy.id, *enemy.drop));
    }
    check_art(enemy.art);
}

void check_terrain(const MissionDef& mission) {
    const bool sized = mission.duration >= 1 && mission.duration <= 1000000 && mission.spawns.size() <= 100000 &&
                       mission.tiles.size() <= 65536 && mission.layout.size() <= 2000000;
    if (!sized) fail(fmt::format("invalid mission {}", mission.id));
    if (!mission.layout.empty()) {
        // The layout must fill whole rows and every cell must index a tile. 10 cells over 4
        // columns leave 2 over and fail, and a layout with no tiles fails on its first cell.
        bool valid = mission.columns >= 1 && mission.columns <= 128 && mission.layout.size() % mission.columns == 0;
        for (std::size_t i = 0; valid && i < mission.layout.size(); ++i) {
            valid = mission.layout[i] < mission.tiles.size();
        }
        if (!valid) fail(fmt::format("invalid mission terrain {}", mission.id));
    }
    // Game levels carry the game's own (possibly negative) tile health.
    const std::int64_t lowest_health = mission.legacy_map ? -32768 : 0;
    for (const TileDef& tile : mission.tiles) {
        if (tile.health < lowest_health || tile.health > 100000) fail("invalid terrain health");
        check_art(tile.art);
        check_art(tile.destroyed);
    }
}

void check_spawns(const Registry& registry, const MissionDef& mission) {
    // Ticks must be non-decreasing; equal neighbours pass.
    for (std::size_t i = 1; i < mission.spawns.size(); ++i) {
        if (mission.spawns[i - 1].tick > mission.spawns[i].tick) {
            fail(fmt::format("mission {} spawns must be sorted by tick", mission.id));
        }
    }
    // Missions from game levels allow a higher difficulty cap than package missions.
    const std::uint32_t highest_difficulty = mission.legacy_map ? 5 : 3;
    for (const SpawnDef& spawn : mission.spawns) {
        if (spawn.tick > 1000000 || spawn.difficulty > highest_difficulty) fail("invalid spawn tick/difficulty");
        if (!in_world(spawn.x) || !in_world(spawn.y)) fail("spawn coordinate outside world bounds");
        if (!names(registry.enemies, spawn.enemy)) {
            fail(fmt::format("mission {} references missing enemy {}", mission.id, spawn.enemy));
        }
    }
}

void check_mission(const Registry& registry, const MissionDef& mission) {
    check_name(mission.name);
    check_script(mission.script);
    // Either field alone is allowed, and only the music_track id is checked against the registry.
    if (mission.music && mission.music_track) {
        fail(fmt::format("mission {} cannot select both music and music_track", mission.id));
    }
    if (mission.music_track && !names(registry.music, *mission.music_track)) {
        fail(fmt::format("mission {} references missing music track {}", mission.id, *mission.music_track));
    }
    check_art(mission.art);
    check_terrain(mission);
    check_spawns(registry, mission);
    if (mission.next && !names(registry.missions, *mission.next)) {
        fail(fmt::format("missing next mission {}", *mission.next));
    }
}

void check_campaign(const Registry& registry, const CampaignDef& campaign) {
    check_name(campaign.name);
    check_art(campaign.art);
    // A campaign needs 1 to 100000 missions, and each one must be registered.
    if (campaign.missions.size() > 100000) fail("campaign exceeds mission limit");
    if (campaign.missions.empty()) fail(fmt::format("empty campaign {}", campaign.id));
    for (const ContentId& mission : campaign.missions) {
        if (!names(registry.missions, mission)) {
            fail(fmt::format("campaign {} references missing mission {}", campaign.id, mission));
        }
    }
}

void check_sound(const SoundDef& sound) {
    check_name(sound.name);
    // The sound file is only length-checked here, while music files must pass package_local_mus.
    const bool valid = !sound.file.empty() && sound.file.size() <= 4096 && sound.volume >= 0 &&
                       sound.volume <= 127 && sound.pan >= 0 && sound.pan <= 255 && sound.pitch >= 0 &&
                       sound.pitch <= 255 && sound.priority <= 100000;
    if (!valid) fail(fmt::format("invalid sound definition {}", sound.id));
}

void check_music(const MusicDef& music) {
    check_name(music.name);
    if (!package_local_mus(music.file)) {
        fail(fmt::format("music {} requires a package-local .mus file without parent traversal", music.id));
    }
}

}  // namespace

// Kinds are checked in this fixed order and each map in id order, which decides which failure is
// reported when several exist. References are resolved against this whole registry.
void Registry::validate() const {
    for (const auto& [id, weapon] : weapons) check_weapon(weapon);
    for (const auto& [id, item] : items) check_item(*this, item);
    for (const auto& [id, enemy] : enemies) check_enemy(*this, enemy);
    for (const auto& [id, mission] : missions) check_mission(*this, mission);
    for (const auto& [id, campaign] : campaigns) check_campaign(*this, campaign);
    for (const auto& [id, sound] : sounds) check_sound(sound);
    for (const auto& [id, track] : music) check_music(track);
}

}  // namespace content
