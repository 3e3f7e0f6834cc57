/*
 * Checks Registry::apply, which merges a ContentPack into a Registry under a given namespace.
 * starting_registry builds a fixture from a base pack and a later pack that overrides one base
 * weapon. Each test copies that fixture, applies a pack as "mod" and inspects the definitions,
 * owners and override log. A failing pack must throw a core::Error whose chain is exactly one
 * expected message, and the registry must still equal its fixture, so a rejected pack merges
 * nothing. The last tests check that a copied Registry is independent of its source and that art()
 * finds artwork by id.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/registry.hpp"
#include "core/error.hpp"

namespace {

using content::ContentId;
using content::ContentPack;
using content::Registry;

// A definition of any kind with just an id and a name; merging looks at no
// other field.
template <typename Def>
Def named(const char* id) {
    Def def;
    def.id = ContentId(id);
    def.name = "Thing";
    return def;
}

// Damage tells definitions of one id apart: the fixture uses 1 and 7, and the override tests use
// 40, 50 and 99.
content::WeaponDef weapon(const char* id, int damage = 1) {
    auto def = named<content::WeaponDef>(id);
    def.damage = damage;
    return def;
}

// These are pointers to instantiations of named, so each takes exactly one id and has no default
// arguments, unlike weapon.
const auto item = named<content::ItemDef>;
const auto sound = named<content::SoundDef>;
const auto music = named<content::MusicDef>;
const auto enemy = named<content::EnemyDef>;
const auto campaign = named<content::CampaignDef>;

// A registry with base content and one earlier mod, so failures have
// something to leave untouched.
Registry starting_registry() {
    Registry registry;
    // Roots are set by hand; AddsNewDefinitionsWithOwners checks that apply leaves them alone.
    registry.roots["base"] = "/data";
    registry.roots["mod"] = "/mods/mod";
    ContentPack base;
    base.weapons = {weapon("base:gun"), weapon("base:enemy_bullet")};
    base.items = {item("base:energy")};
    // Applied as namespace "base", so its base: ids are new and owned by "base".
    registry.apply(std::move(base), "base");
    ContentPack earlier;
    earlier.weapons = {weapon("base:enemy_bullet", 7)};
    earlier.overrides = {ContentId("base:enemy_bullet")};
    // Applied as "early", replacing base:enemy_bullet is accepted because it is listed in
    // overrides, and the override log gains "base:enemy_bullet: base -> early". Afterwards three
    // ids are owned: base:gun and base:energy by "base", and base:enemy_bullet by "early".
    registry.apply(std::move(earlier), "early");
    return registry;
}

// ContentId takes any text here, even "Not An Id"; the cases below show apply rejecting the bad
// ones.
std::vector<ContentId> ids(std::initializer_list<const char*> texts) {
    std::vector<ContentId> out;
    for (const char* text : texts) out.emplace_back(text);
    return out;
}

TEST(RegistryApply, RefusesWholePackAndKeepsRegistry) {
    // Each case gives a label for failure output, an edit that makes the pack invalid, and the one
    // message apply must throw.
    struct Case {
        const char* what;
        std::function<void(ContentPack&)> fill;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"id without colon", [](ContentPack& p) { p.weapons = {weapon("gun")}; },
         "content IDs require namespace:name"},
        {"empty id", [](ContentPack& p) { p.items = {item("")}; }, "content IDs require namespace:name"},
        {"capital letter", [](ContentPack& p) { p.weapons = {weapon("mod:Gun")}; }, "invalid content ID mod:Gun"},
        {"empty name", [](ContentPack& p) { p.items = {item("mod:")}; }, "invalid content ID mod:"},
        {"same id twice in one list",
         [](ContentPack& p) { p.weapons = {weapon("mod:a"), weapon("mod:a")}; }, "duplicate definition mod:a"},
        {"same id in two kinds",
         [](ContentPack& p) {
             // The same id under two kinds counts as a duplicate, just like a repeat within one
             // list.
             p.weapons = {weapon("mod:a")};
             p.items = {item("mod:a")};
         },
         "duplicate definition mod:a"},
        {"other kind, listed",
         [](ContentPack& p) {
             // Turning an existing weapon id into an item fails whether or not the id is listed in
             // overrides.
             p.items = {item("base:gun")};
             p.overrides = ids({"base:gun"});
         },
         "override cannot change content type: base:gun"},
        {"other kind, not listed", [](ContentPack& p) { p.items = {item("base:gun")}; },
         "override cannot change content type: base:gun"},
        {"existing id not listed", [](ContentPack& p) { p.weapons = {weapon("base:gun")}; },
         "mod: base:gun requires an explicit override and override targets must exist"},
        {"new id listed",
         [](ContentPack& p) {
             // Listing an id that does not exist yet fails; overrides may only name ids already in
             // the registry.
             p.weapons = {weapon("mod:new")};
             p.overrides = ids({"mod:new"});
         },
         "mod: mod:new requires an explicit override and override targets must exist"},
        {"new id of another namespace", [](ContentPack& p) { p.weapons = {weapon("base:laser")}; },
         "base:laser does not belong to namespace mod"},
        {"namespace only a prefix of the id's", [](ContentPack& p) { p.items = {item("modx:thing")}; },
         "modx:thing does not belong to namespace mod"},
        {"listed but not defined", [](ContentPack& p) { p.overrides = ids({"base:gun"}); },
         "override has no replacement definition"},
        {"malformed override entry",
         [](ContentPack& p) {
             // A malformed override entry gets the same message as a listed id with no definition,
             // not an invalid-id message.
             p.weapons = {weapon("mod:a")};
             p.overrides = ids({"Not An Id"});
         },
         "override has no replacement definition"},
        {"music fails after every other kind merged",
         [](ContentPack& p) {
             // Every other definition here is valid, including a listed override of base:gun. The
             // registry must still equal its fixture afterwards, so the bad music id undoes the
             // whole pack.
             p.music = {music("bad")};
             p.weapons = {weapon("base:gun", 9), weapon("mod:w")};
             p.items = {item("mod:i")};
             p.campaigns = {campaign("mod:c")};
             p.sounds = {sound("mod:s")};
             p.overrides = ids({"base:gun"});
         },
         "content IDs require namespace:name"},
        // Kinds are taken weapons first, whatever the order of the pack's
        // fields: the bad campaign is met before the bad sound.
        {"kind order",
         [](ContentPack& p) {
             // "sound" lacks a colon and "mod:Campaign" has a capital letter; the campaign's
             // message is the one expected.
             p.sounds = {sound("sound")};
             p.campaigns = {campaign("mod:Campaign")};
         },
         "invalid content ID mod:Campaign"},
        {"kind order by message",
         [](ContentPack& p) {
             // mod:x is duplicated between music and sounds, but the enemy's namespace fault is
             // reported, so enemies are checked before sounds and music.
             p.music = {music("mod:x")};
             p.sounds = {sound("mod:x")};
             p.enemies = {enemy("base:drone")};
         },
         "base:drone does not belong to namespace mod"},
    };
    for (const auto& c : cases) {
        // Each case gets its own fixture and its own snapshot to compare against.
        Registry registry = starting_registry();
        const Registry before = registry;
        ContentPack pack;
        c.fill(pack);
        try {
            registry.apply(std::move(pack), "mod");
            ADD_FAILURE() << c.what << ": merged";
        } catch (const core::Error& error) {
            // The chain must hold exactly one message, the expected one, with no added context.
            EXPECT_EQ(error.chain(), std::vector<std::string>{c.message}) << c.what;
        }
        // Besides operator==, the override log, owners and roots are compared one by one, each
        // with its own failure report.
        EXPECT_TRUE(registry == before) << c.what;
        EXPECT_EQ(registry.overrides, before.overrides) << c.what;
        EXPECT_EQ(registry.owners, before.owners) << c.what;
        EXPECT_EQ(registry.roots, before.roots) << c.what;
    }
}

TEST(RegistryApply, EmptyPackChangesNothing) {
    Registry registry = starting_registry();
    const Registry before = registry;
    // An empty pack applied as "mod" leaves no definition, owner or log entry behind.
    registry.apply(ContentPack{}, "mod");
    EXPECT_TRUE(registry == before);
}

TEST(RegistryApply, AddsNewDefinitionsWithOwners) {
    Registry registry = starting_registry();
    ContentPack pack;
    pack.music = {music("mod:theme")};
    pack.sounds = {sound("mod:beep")};
    pack.items = {item("mod:gem")};
    registry.apply(std::move(pack), "mod");
    EXPECT_EQ(registry.music.at(ContentId("mod:theme")).id, ContentId("mod:theme"));
    EXPECT_TRUE(registry.sounds.contains(ContentId("mod:beep")));
    EXPECT_TRUE(registry.items.contains(ContentId("mod:gem")));
    EXPECT_EQ(registry.owners.at(ContentId("mod:gem")), "mod");
    EXPECT_EQ(registry.owners.at(ContentId("base:gun")), "base");
    // Six owners: the fixture's three ids plus the three new ones, one owner per id whatever its
    // kind.
    EXPECT_EQ(registry.owners.size(), 6u);
    EXPECT_EQ(registry.roots.size(), 2u);  // roots are the builders' business
}

TEST(RegistryApply, OverrideReplacesAndLogsEachPreviousOwner) {
    Registry registry = starting_registry();
    EXPECT_EQ(registry.overrides, std::vector<std::string>{"base:enemy_bullet: base -> early"});

    ContentPack pack;
    pack.weapons = {weapon("base:gun", 40), weapon("base:enemy_bullet", 50)};
    pack.overrides = ids({"base:enemy_bullet", "base:gun", "base:gun"});  // repeats collapse
    registry.apply(std::move(pack), "mod");

    // New entries follow the pack's weapons list (base:gun first), not the overrides list or id
    // order. Each entry names the owner it replaced: "early" for base:enemy_bullet, not its first
    // owner "base".
    EXPECT_EQ(registry.overrides, (std::vector<std::string>{"base:enemy_bullet: base -> early",
                                                            "base:gun: base -> mod",
                                                            "base:enemy_bullet: early -> mod"}));
    EXPECT_EQ(registry.weapons.at(ContentId("base:gun")).damage, 40);
    EXPECT_EQ(registry.weapons.at(ContentId("base:enemy_bullet")).damage, 50);
    EXPECT_EQ(registry.owners.at(ContentId("base:gun")), "mod");
    // Still one weapon per id, in identifier order.
    std::vector<std::string> order;
    // Map iteration yields ids in byte order, so base:enemy_bullet precedes base:gun.
    for (const auto& [id, def] : registry.weapons) order.push_back(id.str());
    EXPECT_EQ(order, (std::vector<std::string>{"base:enemy_bullet", "base:gun"}));
}

// Applying an override to the copy must leave the original's definition (damage 1) and owner
// untouched.
TEST(RegistryApply, CopyOfRegistrySharesNothing) {
    Registry registry = starting_registry();
    Registry copy = registry;
    ContentPack pack;
    pack.weapons = {weapon("base:gun", 99)};
    pack.overrides = ids({"base:gun"});
    copy.apply(std::move(pack), "mod");
    EXPECT_EQ(registry.weapons.at(ContentId("base:gun")).damage, 1);
    EXPECT_EQ(registry.owners.at(ContentId("base:gun")), "base");
}

// art() returns a pointer to a definition's artwork, or null when there is none.
TEST(RegistryArt, FindsArtworkByKindOrder) {
    Registry registry = starting_registry();
    content::Art art;
    art.asset = 5;
    content::EnemyDef drone = enemy("mod:drone");
    drone.art = art;
    auto bare = campaign("mod:bare");
    ContentPack pack;
    pack.enemies = {drone};
    pack.campaigns = {bare};
    pack.sounds = {sound("mod:beep")};
    registry.apply(std::move(pack), "mod");

    ASSERT_NE(registry.art(ContentId("mod:drone")), nullptr);
    EXPECT_EQ(*registry.art(ContentId("mod:drone")), art);
    // Null is returned for a campaign without art, for a sound, for the fixture's weapon whose art
    // was never set, and for an unknown id.
    EXPECT_EQ(registry.art(ContentId("mod:bare")), nullptr);
    EXPECT_EQ(registry.art(ContentId("mod:beep")), nullptr);
    EXPECT_EQ(registry.art(ContentId("base:gun")), nullptr);
    EXPECT_EQ(registry.art(ContentId("mod:nothing")), nullptr);
}

}  // namespace
