/*
 * Checks Registry::validate, which throws core::Error with one message at the first broken rule.
 * valid_registry builds one definition of each kind, with every reference resolving: item to
 * weapon, enemy to weapon and drop item, first mission to enemy and second mission, second mission
 * to music track, and campaign to both missions. Each case edits a fresh copy, expects a message
 * or a pass, and checks that validate left the copy unchanged. Numbered case names give the order
 * of checks, so a case breaking two steps expects the earlier step's message.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/registry.hpp"
#include "core/error.hpp"

namespace {

using content::Art;
using content::ContentId;
using content::Registry;

// The registry is filled directly rather than through apply, so base and mod ids sit side by side
// with no owners.
const ContentId gun{"base:gun"};
const ContentId pickup{"base:pickup"};
const ContentId drone{"base:drone"};
const ContentId first{"base:m1"};
const ContentId second{"base:m2"};
const ContentId tour{"base:tour"};
const ContentId beep{"mod:beep"};
const ContentId theme{"mod:theme"};

// Default art is 16x16 logical size with 2 frames and an asset id but no png; tiles pass 200 and
// 300 to get distinct assets.
Art asset_art(std::uint32_t asset = 100) {
    Art art;
    art.asset = asset;
    art.logical_width = 16;
    art.logical_height = 16;
    art.frames = 2;
    return art;
}

// One sound definition of every kind, all references in place.
Registry valid_registry() {
    Registry r;
    // operator[] inserts a default definition under the key, then the fields are set, with the
    // stored id matching the key.
    content::WeaponDef& w = r.weapons[gun];
    w.id = gun;
    w.name = "Gun";
    w.damage = 5;
    // A negative speed is allowed; the weapon rules accept speeds down to -128.
    w.speed = -4;
    w.cooldown = 3;
    // Two offsets, well inside the 64-offset and ±32768 limits tested below.
    w.offsets = {{-13, 0}, {13, 0}};
    w.art = asset_art();
    w.legacy = 0;

    content::ItemDef& i = r.items[pickup];
    i.id = pickup;
    i.name = "Pickup";
    i.max_count = 5;
    i.initial_count = 1;
    i.weapon = gun;
    // A negative shield is accepted; the item rules reject -100001 but pass 100000.
    i.shield = -25;
    // 23 passes, while 24 is rejected by the item rules.
    i.legacy = 23;
    i.art = asset_art();

    content::EnemyDef& e = r.enemies[drone];
    e.id = drone;
    e.name = "Drone";
    e.path = {{0, 40}, {-20, 80}};
    e.weapon = gun;
    // drop must name an item: pointing it at the weapon fails in EnemySteps.
    e.drop = pickup;
    e.art = asset_art();

    content::MissionDef& m = r.missions[first];
    m.id = first;
    m.name = "First";
    m.duration = 4700;
    m.art = asset_art();
    // Starts from asset art and swaps the asset for a png, keeping exactly one source; hd_png may
    // sit beside either source.
    m.art->asset.reset();
    m.art->png = "briefing.png";
    m.art->hd_png = "briefing_hd.png";
    // Tile 0 has health and destroyed art, and tile 1 only art, so layout cells may hold 0 or 1.
    m.tiles.resize(2);
    m.tiles[0].art = asset_art();
    m.tiles[0].health = 10;
    m.tiles[0].destroyed = asset_art(200);
    m.tiles[1].art = asset_art(300);
    m.columns = 9;
    // 18 cells with 9 columns make two whole rows; cell 0 uses tile 0 and the rest use tile 1.
    m.layout = std::vector<std::uint64_t>(18, 1);
    m.layout[0] = 0;
    // Equal ticks count as sorted. The second spawn's difficulty 3 passes, while 4 fails unless
    // the mission sets legacy_map.
    m.spawns = {content::SpawnDef{.tick = 0, .enemy = drone, .x = 16, .y = -136},
                content::SpawnDef{.tick = 0, .enemy = drone, .x = 48, .y = -100, .difficulty = 3}};
    m.next = second;
    // This mission selects music by number and the second mission by music_track; setting both on
    // one mission fails.
    m.music = 7;

    content::MissionDef& n = r.missions[second];
    n.id = second;
    n.name = "Second";
    // The second mission is minimal: no art, tiles or spawns, and duration 1, where 0 would fail.
    n.duration = 1;
    n.music_track = theme;

    content::CampaignDef& c = r.campaigns[tour];
    c.id = tour;
    c.name = "Tour";
    c.missions = {first, second, first};  // a mission may be listed twice

    content::SoundDef& s = r.sounds[beep];
    s.id = beep;
    s.name = "Beep";
    s.file = "beep.wav";

    content::MusicDef& t = r.music[theme];
    t.id = theme;
    t.name = "Theme";
    // A relative path ending in .mus, the form MusicFileMustStayInsideThePackage accepts.
    t.file = "songs/theme.mus";
    return r;
}

// The failure of validation: its one message, or "" for success.
std::string failure(const Registry& registry) {
    try {
        registry.validate();
        return "";
    } catch (const core::Error& error) {
        // Validation errors should carry no added context, so the chain must have exactly one
        // entry.
        EXPECT_EQ(error.chain().size(), 1u) << error.what();
        return error.message();
    }
}

using Edit = std::function<void(Registry&)>;

struct Case {
    const char* what;
    Edit edit;
    std::string message;  // empty: validation passes
};

// Each case gets a fresh fixture, then its edit, then validation.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Registry registry = valid_registry();
        c.edit(registry);
        // The snapshot is taken after the edit, so the equality check sees only what validate
        // itself changed.
        const Registry before = registry;
        EXPECT_EQ(failure(registry), c.message) << c.what;
        EXPECT_TRUE(registry == before) << c.what;
    }
}

// The name rule's message carries an en dash (U+2013), byte for byte.
const std::string name_message = "content name must contain 1\xE2\x80\x93"
                                 "128 bytes";

// These return references into the fixture's definitions; at() throws std::out_of_range if the id
// has been removed.
content::WeaponDef& weapon(Registry& r) { return r.weapons.at(gun); }
content::ItemDef& item(Registry& r) { return r.items.at(pickup); }
content::EnemyDef& enemy(Registry& r) { return r.enemies.at(drone); }
content::MissionDef& mission(Registry& r) { return r.missions.at(first); }
content::CampaignDef& campaign(Registry& r) { return r.campaigns.at(tour); }
content::SoundDef& sound(Registry& r) { return r.sounds.at(beep); }
content::MusicDef& music(Registry& r) { return r.music.at(theme); }

TEST(RegistryValidate, EmptyAndValidRegistriesPass) {
    // An empty registry has nothing to check and passes.
    EXPECT_EQ(failure(Registry{}), "");
    EXPECT_EQ(failure(valid_registry()), "");
}

// These rules are shared by every kind and are exercised through the weapon. Names count bytes,
// not characters: 128 bytes pass, 64 two-byte letters (128 bytes) pass, and 129 bytes fail even
// when the extra byte is a space. A name made only of white space, ASCII or not, fails, but white
// space around other text is accepted. A script path, when given, must be 1 to 4096 bytes.
TEST(RegistryValidate, SharedRules) {
    // Art width may reach 4096 and height must be at least 1. For size, 4096x256 = 1,048,576
    // passes and 1024x1025 = 1,049,600 fails. Frames run from 1 to 256. Dimensions are checked
    // before the source rule, which wants exactly one of asset and png, and then path lengths. An
    // hd_png may accompany an asset. The asset id must leave room for every frame: 4294967295
    // passes with one frame and fails with two.
    run({
        {"name of 128 bytes", [](Registry& r) { weapon(r).name = std::string(128, 'n'); }, ""},
        {"name of 64 two-byte letters", [](Registry& r) { weapon(r).name = [] { std::string s; for (int k = 0; k < 64; ++k) s += "\xC3\xA9"; return s; }(); }, ""},
        {"name of 129 bytes ending in a space", [](Registry& r) { weapon(r).name = std::string(128, 'n') + " "; }, name_message},
        {"empty name", [](Registry& r) { weapon(r).name = ""; }, name_message},
        {"name of spaces and tabs", [](Registry& r) { weapon(r).name = " \t \t"; }, name_message},
        {"name of non-ASCII white space", [](Registry& r) { weapon(r).name = "\xE3\x80\x80\xC2\xA0\xE2\x80\xA8"; }, name_message},
        {"name framed by white space", [](Registry& r) { weapon(r).name = "\xC2\xA0Gun\n"; }, ""},
        {"empty script", [](Registry& r) { weapon(r).script = ""; }, "invalid script path length"},
        {"script of 4097 bytes", [](Registry& r) { weapon(r).script = std::string(4097, 's'); }, "invalid script path length"},
        {"script of 4096 bytes", [](Registry& r) { weapon(r).script = std::string(4096, 's'); }, ""},
        {"art 4096 x 256", [](Registry& r) { weapon(r).art->logical_width = 4096; weapon(r).art->logical_height = 256; }, ""},
        {"art 4097 wide", [](Registry& r) { weapon(r).art->logical_width = 4097; weapon(r).art->logical_height = 1; }, "invalid artwork dimensions/frames"},
        {"art 0 high", [](Registry& r) { weapon(r).art->logical_height = 0; }, "invalid artwork dimensions/frames"},
        {"art 1024 x 1025", [](Registry& r) { weapon(r).art->logical_width = 1024; weapon(r).art->logical_height = 1025; }, "invalid artwork dimensions/frames"},
        {"art of 0 frames", [](Registry& r) { weapon(r).art->frames = 0; }, "invalid artwork dimensions/frames"},
        {"art of 257 frames", [](Registry& r) { weapon(r).art->frames = 257; }, "invalid artwork dimensions/frames"},
        {"art with asset and png", [](Registry& r) { weapon(r).art->png = "a.png"; }, "art requires exactly one of asset or png"},
        {"art without source", [](Registry& r) { weapon(r).art->asset.reset(); }, "art requires exactly one of asset or png"},
        {"dimensions before source", [](Registry& r) { weapon(r).art->asset.reset(); weapon(r).art->frames = 0; }, "invalid artwork dimensions/frames"},
        {"empty png path", [](Registry& r) { weapon(r).art->asset.reset(); weapon(r).art->png = ""; }, "invalid artwork path length"},
        {"png path of 4097 bytes", [](Registry& r) { weapon(r).art->asset.reset(); weapon(r).art->png = std::string(4097, 'p'); }, "invalid artwork path length"},
        {"empty hd path", [](Registry& r) { weapon(r).art->hd_png = ""; }, "invalid HD artwork path length"},
        {"hd beside asset", [](Registry& r) { weapon(r).art->hd_png = "hd.png"; }, ""},
        {"last asset id, 1 frame", [](Registry& r) { weapon(r).art->asset = 4294967295u; weapon(r).art->frames = 1; }, ""},
        {"last asset id, 2 frames", [](Registry& r) { weapon(r).art->asset = 4294967295u; }, "art animation asset ID overflow"},
    });
}

// Weapon checks run in this order: name, script, then a scripted weapon's need for a script. Next
// come damage (0 and 100001 fail, 100000 passes), cooldown (0 fails), speed (-129 fails, -128
// passes), at most 64 offsets, offsets within ±32768 inclusive, and legacy (14 passes, 15 fails).
// Art comes last. Speed INT32_MIN is rejected like any other speed below -128.
TEST(RegistryValidate, WeaponSteps) {
    // Steps 4 to 7 share one message, so the step-3 case pairs a missing script with bad damage to
    // show the script rule comes first.
    run({
        {"1 name before script", [](Registry& r) { weapon(r).name = ""; weapon(r).script = ""; }, name_message},
        {"2 script", [](Registry& r) { weapon(r).script = ""; }, "invalid script path length"},
        {"3 scripted without script, bad damage too",
         [](Registry& r) { weapon(r).behavior = content::WeaponBehavior::Scripted; weapon(r).damage = 0; },
         "scripted weapon base:gun requires a script"},
        {"3 scripted with script", [](Registry& r) { weapon(r).behavior = content::WeaponBehavior::Scripted; weapon(r).script = "gun.rhai"; }, ""},
        {"4 damage 0", [](Registry& r) { weapon(r).damage = 0; }, "invalid weapon base:gun"},
        {"4 damage 100001", [](Registry& r) { weapon(r).damage = 100001; }, "invalid weapon base:gun"},
        {"4 damage 100000", [](Registry& r) { weapon(r).damage = 100000; }, ""},
        {"5 cooldown 0", [](Registry& r) { weapon(r).cooldown = 0; }, "invalid weapon base:gun"},
        {"6 speed -129", [](Registry& r) { weapon(r).speed = -129; }, "invalid weapon base:gun"},
        {"6 speed -128", [](Registry& r) { weapon(r).speed = -128; }, ""},
        {"6 speed lowest int", [](Registry& r) { weapon(r).speed = INT32_MIN; }, "invalid weapon base:gun"},
        {"7 65 offsets", [](Registry& r) { weapon(r).offsets.resize(65); }, "invalid weapon base:gun"},
        {"7 64 offsets", [](Registry& r) { weapon(r).offsets.resize(64); }, ""},
        {"8 offset at both world ends", [](Registry& r) { weapon(r).offsets = {{32768, -32768}}; }, ""},
        {"8 offset x 32769", [](Registry& r) { weapon(r).offsets = {{32769, 0}}; }, "weapon offset outside world bounds"},
        {"8 offset y -32769", [](Registry& r) { weapon(r).offsets = {{0, -32769}}; }, "weapon offset outside world bounds"},
        {"9 game weapon 15", [](Registry& r) { weapon(r).legacy = 15; }, "invalid original projectile ID"},
        {"9 game weapon 14", [](Registry& r) { weapon(r).legacy = 14; }, ""},
        {"10 art after game weapon", [](Registry& r) { weapon(r).legacy = 15; weapon(r).art->frames = 0; }, "invalid original projectile ID"},
        {"10 art", [](Registry& r) { weapon(r).art->frames = 0; }, "invalid artwork dimensions/frames"},
    });
}

// Item checks run name, script, a description of at most 4096 bytes, then max_count (0 and 1000001
// fail), initial_count from 1 up to max_count, shield and legacy under one message (24 fails), the
// weapon reference, and art. The weapon must exist among weapons: naming the enemy base:drone is
// reported as missing.
TEST(RegistryValidate, ItemSteps) {
    run({
        {"1 name", [](Registry& r) { item(r).name = "  "; item(r).script = ""; }, name_message},
        {"2 script", [](Registry& r) { item(r).script = ""; item(r).max_count = 0; }, "invalid script path length"},
        {"3 description of 4097 bytes", [](Registry& r) { item(r).description = std::string(4097, 'd'); item(r).max_count = 0; },
         "item base:pickup description exceeds 4096 bytes"},
        {"3 description of 4096 bytes", [](Registry& r) { item(r).description = std::string(4096, 'd'); }, ""},
        {"4 max_count 0", [](Registry& r) { item(r).max_count = 0; }, "invalid item base:pickup"},
        {"4 max_count 1000001", [](Registry& r) { item(r).max_count = 1000001; }, "invalid item base:pickup"},
        {"5 initial_count 0", [](Registry& r) { item(r).initial_count = 0; }, "invalid item base:pickup"},
        {"5 initial_count above max", [](Registry& r) { item(r).initial_count = 6; }, "invalid item base:pickup"},
        {"5 initial_count equal to max", [](Registry& r) { item(r).initial_count = 5; }, ""},
        {"6 shield -100001", [](Registry& r) { item(r).shield = -100001; }, "invalid item effects/original ID"},
        {"6 shield lowest int", [](Registry& r) { item(r).shield = INT32_MIN; }, "invalid item effects/original ID"},
        {"6 shield 100000", [](Registry& r) { item(r).shield = 100000; }, ""},
        {"7 game object 24", [](Registry& r) { item(r).legacy = 24; }, "invalid item effects/original ID"},
        {"8 missing weapon", [](Registry& r) { item(r).weapon = ContentId("base:nothing"); item(r).art->frames = 0; },
         "item base:pickup references missing weapon base:nothing"},
        {"8 weapon of another kind", [](Registry& r) { item(r).weapon = drone; }, "item base:pickup references missing weapon base:drone"},
        {"9 art", [](Registry& r) { item(r).art->asset.reset(); }, "art requires exactly one of asset or png"},
    });
}

// Enemy checks run name, script, health (0 and 100001 fail), cooldown (0 fails), speed (129
// fails), at most 1024 path points, each point within world bounds, the weapon reference, the drop
// reference, and art. The drop must be an item: naming the weapon base:gun is reported as a
// missing drop.
TEST(RegistryValidate, EnemySteps) {
    run({
        {"1 name", [](Registry& r) { enemy(r).name = ""; enemy(r).health = 0; }, name_message},
        {"2 script", [](Registry& r) { enemy(r).script = std::string(4097, 's'); enemy(r).health = 0; }, "invalid script path length"},
        {"3 health 0", [](Registry& r) { enemy(r).health = 0; }, "invalid enemy base:drone"},
        {"3 health 100001", [](Registry& r) { enemy(r).health = 100001; }, "invalid enemy base:drone"},
        {"4 cooldown 0", [](Registry& r) { enemy(r).cooldown = 0; }, "invalid enemy base:drone"},
        {"5 speed 129", [](Registry& r) { enemy(r).speed = 129; }, "invalid enemy base:drone"},
        {"6 1025 path points", [](Registry& r) { enemy(r).path.resize(1025); }, "invalid enemy base:drone"},
        {"6 1024 path points", [](Registry& r) { enemy(r).path.resize(1024); }, ""},
        {"7 path point outside", [](Registry& r) { enemy(r).path.push_back({0, 32769}); enemy(r).weapon = ContentId("base:x"); },
         "enemy path outside world bounds"},
        {"8 missing weapon", [](Registry& r) { enemy(r).weapon = ContentId("base:x"); enemy(r).drop = ContentId("base:y"); },
         "enemy base:drone references missing weapon base:x"},
        {"9 missing drop", [](Registry& r) { enemy(r).drop = gun; enemy(r).art->frames = 0; }, "enemy base:drone references missing drop base:gun"},
        {"10 art", [](Registry& r) { enemy(r).art->frames = 0; }, "invalid artwork dimensions/frames"},
    });
}

// Music by number and by track are exclusive, and the track must be a music definition, not a
// sound. Art is checked before duration (0 and 1000001 fail). Size caps come next: more than
// 100000 spawns, 65536 tiles or 2000000 layout cells fail, all before terrain is looked at.
TEST(RegistryValidate, MissionSteps) {
    // An empty layout with 0 columns passes. Otherwise columns must be 1 to 128, the layout must
    // be whole rows, and each cell must be below the tile count: cell 17 set to 2 with two tiles
    // fails. Each tile's health, art and destroyed art are checked before the next tile. Health -1
    // fails unless legacy_map is set, which allows down to -32768. Spawns must be sorted by tick
    // before any spawn is checked, then each spawn's tick, difficulty, coordinates and enemy are
    // checked in turn. next must exist, and a loop between missions passes.
    run({
        {"1 name", [](Registry& r) { mission(r).name = ""; mission(r).script = ""; }, name_message},
        {"2 script", [](Registry& r) { mission(r).script = ""; mission(r).music_track = theme; }, "invalid script path length"},
        {"3 music and music track", [](Registry& r) { mission(r).music_track = ContentId("mod:none"); },
         "mission base:m1 cannot select both music and music_track"},
        {"4 missing music track", [](Registry& r) { mission(r).music.reset(); mission(r).music_track = ContentId("mod:none"); mission(r).art->frames = 0; },
         "mission base:m1 references missing music track mod:none"},
        {"4 track of another kind", [](Registry& r) { r.missions.at(second).music_track = beep; }, "mission base:m2 references missing music track mod:beep"},
        {"5 art before duration", [](Registry& r) { mission(r).art->frames = 0; mission(r).duration = 0; }, "invalid artwork dimensions/frames"},
        {"6 duration 0", [](Registry& r) { mission(r).duration = 0; }, "invalid mission base:m1"},
        {"6 duration 1000001", [](Registry& r) { mission(r).duration = 1000001; }, "invalid mission base:m1"},
        {"7 100001 spawns", [](Registry& r) { mission(r).spawns.resize(100001, mission(r).spawns[0]); }, "invalid mission base:m1"},
        {"8 65537 tiles", [](Registry& r) { mission(r).tiles.resize(65537, mission(r).tiles[1]); }, "invalid mission base:m1"},
        {"9 2000001 layout cells", [](Registry& r) { mission(r).layout.resize(2000001); }, "invalid mission base:m1"},
        {"9 sizes before terrain", [](Registry& r) { mission(r).duration = 0; mission(r).columns = 0; }, "invalid mission base:m1"},
        {"10 empty layout, no columns", [](Registry& r) { mission(r).layout.clear(); mission(r).columns = 0; }, ""},
        {"10 columns 0", [](Registry& r) { mission(r).columns = 0; }, "invalid mission terrain base:m1"},
        {"10 columns 129", [](Registry& r) { mission(r).columns = 129; mission(r).layout.resize(129); }, "invalid mission terrain base:m1"},
        {"10 layout not whole rows", [](Registry& r) { mission(r).layout.push_back(0); }, "invalid mission terrain base:m1"},
        {"10 cell past the tiles", [](Registry& r) { mission(r).layout[17] = 2; }, "invalid mission terrain base:m1"},
        {"11 tile health -1", [](Registry& r) { mission(r).tiles[1].health = -1; }, "invalid terrain health"},
        {"11 tile health -1, game level", [](Registry& r) { mission(r).tiles[1].health = -1; mission(r).legacy_map = 3; }, ""},
        {"11 tile health -32768, game level", [](Registry& r) { mission(r).tiles[1].health = -32768; mission(r).legacy_map = 3; }, ""},
        {"11 tile health -32769, game level", [](Registry& r) { mission(r).tiles[1].health = -32769; mission(r).legacy_map = 3; }, "invalid terrain health"},
        {"11 tile health 100001", [](Registry& r) { mission(r).tiles[0].health = 100001; }, "invalid terrain health"},
        {"12 tile art", [](Registry& r) { mission(r).tiles[1].art.frames = 0; }, "invalid artwork dimensions/frames"},
        {"13 destroyed art", [](Registry& r) { mission(r).tiles[0].destroyed->png = "x.png"; }, "art requires exactly one of asset or png"},
        {"11-13 tile by tile", [](Registry& r) { mission(r).tiles[0].destroyed->png = "x.png"; mission(r).tiles[1].health = -1; },
         "art requires exactly one of asset or png"},
        {"14 unsorted before any spawn check",
         [](Registry& r) { mission(r).spawns[0].tick = 5; mission(r).spawns[1].enemy = ContentId("base:ghost"); },
         "mission base:m1 spawns must be sorted by tick"},
        {"15 tick 1000001", [](Registry& r) { mission(r).spawns[1].tick = 1000001; }, "invalid spawn tick/difficulty"},
        {"15 difficulty 4", [](Registry& r) { mission(r).spawns[1].difficulty = 4; }, "invalid spawn tick/difficulty"},
        {"15 difficulty 4, game level", [](Registry& r) { mission(r).spawns[1].difficulty = 4; mission(r).legacy_map = 3; }, ""},
        {"15 difficulty 6, game level", [](Registry& r) { mission(r).spawns[1].difficulty = 6; mission(r).legacy_map = 3; }, "invalid spawn tick/difficulty"},
        {"16 spawn x 32769", [](Registry& r) { mission(r).spawns[0].x = 32769; }, "spawn coordinate outside world bounds"},
        {"16 spawn y -32769", [](Registry& r) { mission(r).spawns[0].y = -32769; }, "spawn coordinate outside world bounds"},
        {"17 missing enemy", [](Registry& r) { mission(r).spawns[0].enemy = ContentId("base:ghost"); mission(r).spawns[1].tick = 1000001; },
         "mission base:m1 references missing enemy base:ghost"},
        {"15-17 spawn by spawn", [](Registry& r) { mission(r).spawns[0].y = 40000; mission(r).spawns[1].difficulty = 9; },
         "spawn coordinate outside world bounds"},
        {"18 missing next", [](Registry& r) { mission(r).next = ContentId("base:m9"); }, "missing next mission base:m9"},
        {"18 next loop", [](Registry& r) { r.missions.at(second).next = first; }, ""},
    });
}

// Campaign checks run name, then art (a default-constructed Art fails the dimension rule), then
// the 100000-mission cap before any lookup, then non-emptiness. Each listed mission is then
// checked in list order and the first missing one is reported.
TEST(RegistryValidate, CampaignSoundAndMusicSteps) {
    // Sound faults share one message: volume -1 or 128, pan 256, pitch -1, priority 100001, and a
    // file that is empty or 4097 bytes all fail. Priority 100000 passes. For sounds and music the
    // name is checked first.
    run({
        {"campaign 1 name", [](Registry& r) { campaign(r).name = ""; campaign(r).missions.clear(); }, name_message},
        {"campaign 2 art", [](Registry& r) { campaign(r).art = Art{}; campaign(r).missions.clear(); }, "invalid artwork dimensions/frames"},
        {"campaign 3 limit before lookups", [](Registry& r) { campaign(r).missions.assign(100001, ContentId("base:m9")); },
         "campaign exceeds mission limit"},
        {"campaign 4 empty", [](Registry& r) { campaign(r).missions.clear(); }, "empty campaign base:tour"},
        {"campaign 5 missing mission in list order",
         [](Registry& r) { campaign(r).missions = {first, ContentId("base:m8"), ContentId("base:m7")}; },
         "campaign base:tour references missing mission base:m8"},
        {"sound 1 name", [](Registry& r) { sound(r).name = ""; sound(r).volume = 128; }, name_message},
        {"sound volume 128", [](Registry& r) { sound(r).volume = 128; }, "invalid sound definition mod:beep"},
        {"sound volume -1", [](Registry& r) { sound(r).volume = -1; }, "invalid sound definition mod:beep"},
        {"sound pan 256", [](Registry& r) { sound(r).pan = 256; }, "invalid sound definition mod:beep"},
        {"sound pitch -1", [](Registry& r) { sound(r).pitch = -1; }, "invalid sound definition mod:beep"},
        {"sound priority 100001", [](Registry& r) { sound(r).priority = 100001; }, "invalid sound definition mod:beep"},
        {"sound priority 100000", [](Registry& r) { sound(r).priority = 100000; }, ""},
        {"sound empty file", [](Registry& r) { sound(r).file = ""; }, "invalid sound definition mod:beep"},
        {"sound file of 4097 bytes", [](Registry& r) { sound(r).file = std::string(4097, 'f'); }, "invalid sound definition mod:beep"},
        {"music 1 name", [](Registry& r) { music(r).name = ""; music(r).file = "x.wav"; }, name_message},
    });
}

// The music file must be a relative path inside the package ending in .mus, matched regardless of
// case. Empty segments, a "." segment after the start, backslash separators and ".." inside a file
// name pass. A ".." segment with either separator, a leading "./", a drive prefix, a leading slash
// or backslash, an empty stem and any other extension fail. 512 bytes in all pass; 513 fail.
TEST(RegistryValidate, MusicFileMustStayInsideThePackage) {
    const std::string message = "music mod:theme requires a package-local .mus file without parent traversal";
    const std::vector<std::pair<std::string, bool>> files = {
        {"songs/theme.MUS", true},
        {"a/./b.mus", true},
        {"a//b.Mus", true},
        {"songs\\theme.mus", true},
        {"theme.mus/", true},
        {"a.b..mus", true},
        {std::string(508, 'a') + ".mus", true},
        {std::string(509, 'a') + ".mus", false},
        {"../theme.mus", false},
        {"a/../theme.mus", false},
        {"a\\..\\theme.mus", false},
        {"./theme.mus", false},
        {"C:theme.mus", false},
        {"/theme.mus", false},
        {"\\theme.mus", false},
        {".mus", false},
        {"songs/.mus", false},
        {"theme.wav", false},
        {"theme.", false},
        {"theme", false},
        {"", false},
    };
    // Each file goes into a fresh fixture, so only the music rule can fail.
    for (const auto& [file, passes] : files) {
        Registry registry = valid_registry();
        music(registry).file = file;
        EXPECT_EQ(failure(registry), passes ? "" : message) << file;
    }
}

// Validation visits kinds in this order: weapons, items, enemies, missions, campaigns, sounds,
// music.
TEST(RegistryValidate, KindsInOrderThenIdsInByteOrder) {
    // Break one definition of every kind; each removal reveals the next kind.
    Registry registry = valid_registry();
    weapon(registry).damage = 0;
    item(registry).max_count = 0;
    enemy(registry).health = 0;
    registry.missions.at(second).duration = 0;
    campaign(registry).missions.clear();
    sound(registry).volume = 500;
    // "x.wav" lacks the .mus extension.
    music(registry).file = "x.wav";
    const std::vector<std::string> expected = {
        "invalid weapon base:gun",
        "invalid item base:pickup",
        "invalid enemy base:drone",
        "invalid mission base:m2",
        "empty campaign base:tour",
        "invalid sound definition mod:beep",
        "music mod:theme requires a package-local .mus file without parent traversal",
    };
    // After each message the failing kind is removed together with every reference to it, so the
    // next failure is the next kind's own fault rather than a dangling reference.
    for (const std::string& message : expected) {
        ASSERT_EQ(failure(registry), message);
        if (!registry.weapons.empty()) {
            registry.weapons.clear();
            // Both the item and the enemy name the removed weapon; without these resets the item
            // would fail as referencing a missing weapon.
            registry.items.at(pickup).weapon.reset();
            registry.enemies.at(drone).weapon.reset();
        } else if (!registry.items.empty()) {
            registry.items.clear();
            // The enemy's drop names the removed item.
            registry.enemies.at(drone).drop.reset();
        } else if (!registry.enemies.empty()) {
            registry.enemies.clear();
            // The first mission's spawns name the removed enemy.
            registry.missions.at(first).spawns.clear();
        } else if (registry.missions.at(second).duration == 0) {
            // Missions are repaired rather than removed; duration 1 is the smallest accepted
            // value.
            registry.missions.at(second).duration = 1;
        } else if (!registry.campaigns.empty()) {
            registry.campaigns.clear();
        } else if (!registry.sounds.empty()) {
            // After the sound message only music is broken, and its message ends the list, so no
            // branch clears music.
            registry.sounds.clear();
        }
    }

    // Within a kind the ids' byte order decides, not the namespaces: "mod-b"
    // comes after "mod" as a namespace, but '-' comes before ':'.
    Registry two = valid_registry();
    // Each copy starts from the valid gun, so it carries exactly one bad field.
    content::WeaponDef other = weapon(two);
    other.id = ContentId("mod:a");
    other.damage = 0;
    two.weapons.emplace(other.id, other);
    content::WeaponDef b = weapon(two);
    b.id = ContentId("mod-b:b");
    b.cooldown = 0;
    two.weapons.emplace(b.id, b);
    // '-' is byte 0x2D and ':' is 0x3A, so "mod-b:b" sorts before "mod:a" and its cooldown fault
    // is reported before the other's damage fault; base:gun sorts first and is valid.
    EXPECT_EQ(failure(two), "invalid weapon mod-b:b");
}

}  // namespace
