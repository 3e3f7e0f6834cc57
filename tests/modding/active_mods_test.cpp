/*
 * Tests building the active mod set. detail::build_active_mods and ActiveMods::build take the base
 * registry, a Discovery scan, the selected ids and the game catalog. They return the merged
 * registry, the loaded scripts, and pins that record each package's id, version and scan hash. The
 * fixture writes a small game data set and a base registry with one weapon, and package() writes a
 * mod whose script, sound and music all decode. Tests cover load order, packages changed after the
 * scan or while loading, refusals that must leave the caller's state alone, and whose script list
 * an override's script must be in.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog.hpp"
#include "assets/catalog_names.hpp"
#include "content/registry.hpp"
#include "core/read_file.hpp"
#include "core/text.hpp"
#include "modding/activation_seam.hpp"
#include "modding/active_mods.hpp"
#include "modding/discovery.hpp"
#include "sound/music_file.hpp"
#include "sound/sound_file.hpp"
#include "synthetic/audio_writers.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/mod_content.hpp"
#include "synthetic/mod_package.hpp"
#include "synthetic/writers.hpp"

namespace modding {
namespace {

using synthetic::ContentJson;
using synthetic::ModPackage;
using synthetic::mod_manifest;

// A minimal on_spawn hook that issues no commands and returns the state unchanged. Every package
// uses it as ai.rhai.
constexpr const char* hook = "fn on_spawn(event, state, random) { #{ commands: [], state: state } }";

// A WAV in the default format with 64 sample bytes of 128.
synthetic::Bytes good_wav() { return synthetic::wav_file({}, synthetic::Bytes(64, 128)); }

// Below the lowest rate a sound may have.
synthetic::Bytes slow_wav() {
    synthetic::WavFormat format;
    format.rate = 4000;
    return synthetic::wav_file(format, synthetic::Bytes(64, 128));
}

synthetic::Bytes good_mus() {
    synthetic::MusFile score;
    // A single event stream that plays, delays, releases and ends.
    score.stream = synthetic::MusEvents().play(0, 60, 100).delay(10).release(0, 60).end().bytes();
    return score.bytes();
}

// A mods directory and the game data beside a small base content: one weapon
// of the game, which any mod may name.
class Activation : public ::testing::Test {
protected:
    Activation() {
        data_.add(0x10, std::string(assets::names::palette), synthetic::GamePalette().bytes());
        // The catalog is opened only after the palette entry is added, so it lives in an optional
        // emplaced here.
        catalog_.emplace(data_.open());
        content::WeaponDef gun;
        gun.id = content::ContentId("base:gun");
        gun.name = "Gun";
        gun.damage = 1;
        gun.cooldown = 1;
        base_.weapons[gun.id] = gun;
        base_.owners[gun.id] = "base";
        // With owner and root set, base:gun is a complete base entry that any mod's content may
        // name.
        base_.roots["base"] = data_.root();
    }

    // A package "{id}" in the mods directory: an enemy with a script, a
    // sound and a music track, all listed and decodable.
    ModPackage package(const std::string& id, const std::string& extra = {}, const std::string& version = "1.0.0") {
        // The manifest always lists ai.rhai, and extra appends more TOML such as a dependencies
        // table. The package is returned so a test can edit its files afterwards.
        ModPackage package(mods_.path() / id, id);
        package.manifest(mod_manifest(id, id, version, "scripts = [\"ai.rhai\"]\n" + extra))
            .file("ai.rhai", hook)
            .file("content.json", ContentJson()
                                      .enemy(id + ":drone", "ai.rhai")
                                      .sound(id + ":boom", "boom.wav")
                                      .music(id + ":song", "song.mus")
                                      .text());
        synthetic::write_file(package.folder() / "boom.wav", good_wav());
        synthetic::write_file(package.folder() / "song.mus", good_mus());
        return package;
    }

    ActiveMods build(const std::vector<std::string>& selected, const std::function<void()>& between = {}) {
        const Discovery discovery = discover(mods_.path());
        // between is handed to the build and runs while it is in progress. The tests below use it
        // to change a package after it was read but before the build finishes.
        return detail::build_active_mods(base_, discovery, selected, *catalog_, between);
    }

    std::string refusal(const std::vector<std::string>& selected, const std::function<void()>& between = {}) {
        // The built set is discarded, and only the failure message or "ok" is returned.
        return failure_of([&] { build(selected, between); });
    }

    synthetic::TempDir mods_;
    synthetic::GameData data_;
    std::optional<assets::Catalog> catalog_;
    content::Registry base_;
};

TEST_F(Activation, AppliesPacksScriptsAndPinsInLoadOrder) {
    package("second", "[dependencies]\nfirst = \"^1\"\n", "2.1.0-rc.1");
    package("first");
    const Discovery discovery = discover(mods_.path());
    // The selection lists second before first, but second depends on first, so the pins put first
    // ahead.
    const ActiveMods active = ActiveMods::build(base_, discovery, {"second", "first"}, *catalog_);

    ASSERT_EQ(active.pins.size(), 2u);
    // A pin carries the package id, its manifest version and the hash the scan recorded.
    EXPECT_EQ(active.pins[0], (ModPin{"first", "1.0.0", discovery.installed.at("first").hash}));
    EXPECT_EQ(active.pins[1], (ModPin{"second", "2.1.0-rc.1", discovery.installed.at("second").hash}));
    EXPECT_EQ(active.registry.owners.at(content::ContentId("first:drone")), "first");
    EXPECT_EQ(active.registry.roots.at("second"), discovery.installed.at("second").root);
    // The base weapon survives the merge.
    EXPECT_TRUE(active.registry.weapons.contains(content::ContentId("base:gun")));
    EXPECT_TRUE(active.scripts.has("first", "ai.rhai"));
    EXPECT_TRUE(active.scripts.has("second", "ai.rhai"));

    const ActiveMods none = ActiveMods::build(base_, discovery, {}, *catalog_);
    // With nothing selected, the registry equals the base and no mod script is loaded.
    EXPECT_EQ(none.registry, base_);
    EXPECT_TRUE(none.pins.empty());
    EXPECT_FALSE(none.scripts.has("first", "ai.rhai"));
}

TEST_F(Activation, PackagesMustStayAsTheScanFoundThem) {
    package("keep");
    ModPackage edited = package("edited");
    const Discovery discovery = discover(mods_.path());
    const auto build_scanned = [&] {
        // Each call reuses the one Discovery taken before the edits, so every change below is a
        // mismatch with that scan.
        return failure_of([&] { ActiveMods::build(base_, discovery, {"keep", "edited"}, *catalog_); });
    };

    // Adding a file that no content names still changes the package as hashed.
    edited.file("notes.txt", "a file nothing names still counts");
    EXPECT_EQ(build_scanned(), "edited: package changed since discovery; rescan the Mods screen before applying");

    std::filesystem::remove_all(edited.folder());
    // The brackets hold the fresh scan's problems, which are none here because the folder is
    // simply gone.
    EXPECT_EQ(build_scanned(),
              "edited: package removed, invalid or duplicated since discovery; rescan the Mods screen ()");

    // The fresh scan's problems are named.
    package("edited").manifest("id = \"edited\"\n");
    // A manifest holding only an id is invalid, so the fresh scan reports a problem and the
    // refusal quotes it inside the brackets.
    const std::string problem = discover(mods_.path()).problems.at(0);
    EXPECT_EQ(build_scanned(),
              "edited: package removed, invalid or duplicated since discovery; rescan the Mods screen (" + problem +
                  ")");

    // Without a scanned directory the package itself is loaded again.
    Discovery without_root = discovery;
    // With root unset there is no directory to scan again, so the package is loaded from its own
    // folder. Only the message prefix is fixed, and rfind at 0 tests that prefix.
    without_root.root.reset();
    EXPECT_EQ(failure_of([&] { ActiveMods::build(base_, without_root, {"edited"}, *catalog_); })
                  .rfind("edited: package changed or was removed; rescan the Mods screen: ", 0),
              0u);
}

TEST_F(Activation, APackageChangedWhileLoadingIsCaughtAtTheEnd) {
    ModPackage changing = package("changing");
    // Appending a newline to the script during the build changes the package after it was read.
    EXPECT_EQ(refusal({"changing"}, [&] { changing.file("ai.rhai", std::string(hook) + "\n"); }),
              "changing: package changed while loading; rescan the Mods screen before applying");

    package("changing");
    // Removing the folder mid-build yields exactly the error that load_package gives for the
    // missing folder.
    const std::string gone = refusal({"changing"}, [&] { std::filesystem::remove_all(changing.folder()); });
    EXPECT_EQ(gone, failure_of([&] { load_package(changing.folder()); }));
}

struct RefusalCase {
    const char* name;
    std::function<void(ModPackage&)> change;
    std::string expected;
};

TEST_F(Activation, RefusalsLeaveTheCallersSetAsItWas) {
    // Expected texts are built from the functions that produce them, such as the system message
    // for ENOENT, so only the prefixes added by the build are pinned.
    const std::string no_file = core::system_message(ENOENT);
    const std::string broken_source = "fn on_spawn(event) {";
    const std::string unreadable_gun =
        "m/gun.png: missing or unsafe artwork path; restore this file inside its artwork root: missing asset "
        "gun.png: " + no_file;
    const RefusalCase cases[] = {
        {"content not JSON", [](ModPackage& p) { p.file("content.json", "{\"weapons\": ["); },
         "m: invalid content: " + failure_of([] { content::ContentPack::from_json("{\"weapons\": ["); })},
        {"content of another namespace",
         [](ModPackage& p) { p.file("content.json", ContentJson().weapon("other:gun").text()); },
         "other:gun does not belong to namespace m"},
        {"script named but not listed",
         [](ModPackage& p) {
             // The script exists and is valid, but manifest.scripts lists only ai.rhai.
             p.file("extra.rhai", hook).file("content.json", ContentJson().enemy("m:drone", "extra.rhai").text());
         },
         "m: script extra.rhai must appear in manifest.scripts"},
        {"listed script unused and broken",
         [&](ModPackage& p) {
             // A listed script is compiled even when no content uses it, so its syntax error fails
             // the build with the runtime's own message.
             p.manifest(mod_manifest("m", "m", "1.0.0", "scripts = [\"ai.rhai\", \"unused.rhai\"]\n"))
                 .file("unused.rhai", broken_source);
         },
         failure_of([&] { ScriptRuntime().add("m", "unused.rhai", broken_source); })},
        {"script not UTF-8", [](ModPackage& p) { p.file("ai.rhai", "let x = \"\xff\";"); },
         "m/ai.rhai: source must be UTF-8: " + failure_of([] { core::require_utf8("let x = \"\xff\";"); })},
        {"sound breaks a limit", [](ModPackage& p) { synthetic::write_file(p.folder() / "boom.wav", slow_wav()); },
         "m/boom.wav: invalid sound: " + failure_of([] { sound::decode(slow_wav()); })},
        {"sound file missing", [](ModPackage& p) { p.remove("boom.wav"); }, "missing asset boom.wav: " + no_file},
        {"music not a score", [](ModPackage& p) { p.file("song.mus", "not a score"); },
         "m/song.mus: invalid music m:song: " +
             failure_of([] { sound::decode_music(synthetic::to_bytes("not a score")); })},
        {"artwork missing",
         [](ModPackage& p) {
             // The weapon's art names gun.png, which the package never writes.
             p.file("content.json",
                    ContentJson()
                        .record("weapons", R"({"id":"m:gun","name":"G","damage":1,"speed":1,"cooldown":1,)"
                                           R"("behavior":"straight","target":"air",)"
                                           R"("art":{"png":"gun.png","logical_width":8,"logical_height":8}})")
                        .text());
         },
         "invalid artwork for m:gun (owner m): " + unreadable_gun},
    };

    package("keep");
    const ActiveMods current = build({"keep"});  // the set the caller holds
    const content::Registry held = current.registry;
    const content::Registry base = base_;
    for (const RefusalCase& c : cases) {
        // Each case starts from a freshly written package m and changes one thing.
        std::filesystem::remove_all(mods_.path() / "m");
        ModPackage m = package("m");
        c.change(m);
        EXPECT_EQ(refusal({"m"}), c.expected) << c.name;
        // A failed build must leave the caller's set, the base registry and keep's loaded script
        // as they were, and must not load m's script.
        EXPECT_EQ(current.registry, held) << c.name;
        EXPECT_EQ(base_, base) << c.name;
        EXPECT_TRUE(current.scripts.has("keep", "ai.rhai")) << c.name;
        EXPECT_FALSE(current.scripts.has("m", "ai.rhai")) << c.name;
    }
}

TEST_F(Activation, ScriptsAreLookedUpUnderTheOwnerOfTheDefinition) {
    package("a");
    // b replaces a's drone with its own definition naming a's script path,
    // which b does not list.
    package("b", "[dependencies]\na = \"*\"\n")
        .manifest(mod_manifest("b", "b", "1.0.0", "[dependencies]\na = \"*\"\n"))
        .file("content.json", R"({"overrides":["a:drone"],"enemies":[{"id":"a:drone","name":"D","script":"ai.rhai"}]})");
    // b's manifest is rewritten without a scripts list. The override's script is checked against
    // b, owner of the new definition, not against a, which does list ai.rhai.
    EXPECT_EQ(refusal({"a", "b"}), "b: script ai.rhai must appear in manifest.scripts");
}

}  // namespace
}  // namespace modding
