// Activation of a selection of mods from a mods directory made from the input:
// packages "alpha", "beta" and "gamma" with manifests that depend on and
// conflict with each other and list scripts, content packs of weapons, items,
// enemies, sounds and music (own, of another namespace, overriding the base's
// gun, or any text), scripts, WAV sounds, MUS scores and PNG artwork, each well
// made or replaced by the input's bytes.
//
// Activation succeeds or fails with core::Error and never changes the base or
// the scan. A set that built is built the same again; it pins the selected mods
// in load order with the scan's versions and hashes, records their roots,
// compiles every script their manifests list, validates, and keeps every
// definition the base still owns exactly as the base has it. A package changed
// before the final hash pass fails activation.
// fuzz-options: -max_len=8192
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "check.hpp"
#include "content/registry.hpp"
#include "core/error.hpp"
#include "modding/activation_seam.hpp"
#include "modding/active_mods.hpp"
#include "modding/discovery.hpp"
#include "modding/load_order.hpp"
#include "synthetic/audio_writers.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/mod_content.hpp"
#include "synthetic/mod_package.hpp"
#include "synthetic/writers.hpp"

namespace {

namespace fs = std::filesystem;
using synthetic::Bytes;

constexpr std::array<std::string_view, 3> mod_ids{"alpha", "beta", "gamma"};
constexpr std::array<std::string_view, 4> selectable{"alpha", "beta", "gamma", "delta"};
constexpr std::array<std::string_view, 4> scripts{"ai.rhai", "extra.rhai", "missing.rhai", "sub/../ai.rhai"};

// The game data (a palette) and a small base content: one weapon of the game.
struct Fixture {
    synthetic::TempDir dir = synthetic::TempDir::in_memory();
    fs::path mods = dir.path() / "mods";
    synthetic::GameData data{dir.path() / "data"};
    std::optional<assets::Catalog> catalog;
    content::Registry base;

    Fixture() {
        data.add(0x10, std::string(assets::names::palette), synthetic::GamePalette().bytes());
        catalog.emplace(data.open());
        content::WeaponDef gun;
        gun.id = content::ContentId("base:gun");
        gun.name = "Gun";
        gun.damage = 1;
        gun.cooldown = 1;
        base.weapons[gun.id] = gun;
        base.owners[gun.id] = "base";
        base.roots["base"] = data.root();
    }
};

std::string_view pick(FuzzedDataProvider& in, std::span<const std::string_view> table) {
    return table[in.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
}

std::string text(FuzzedDataProvider& in, std::size_t most) { return in.ConsumeRandomLengthString(most); }

// The input's bytes in place of a well-made file, one time in four.
std::string or_input(FuzzedDataProvider& in, const Bytes& made) {
    if (in.ConsumeIntegralInRange(0, 3) == 0) return text(in, 256);
    return std::string(made.begin(), made.end());
}

std::string manifest(FuzzedDataProvider& in, std::string_view id) {
    std::string extra;
    std::vector<std::string> listed;
    for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) {
        listed.push_back(fmt::format("\"{}\"", pick(in, scripts)));
    }
    if (!listed.empty()) extra += fmt::format("scripts = [{}]\n", fmt::join(listed, ", "));
    if (in.ConsumeBool()) extra += fmt::format("conflicts = [\"{}\"]\n", pick(in, selectable));
    if (in.ConsumeIntegralInRange(0, 9) == 0) extra += text(in, 64) + "\n";
    if (in.ConsumeBool()) {
        constexpr std::array<std::string_view, 4> requirements{"^1", ">=2", "*", "x"};
        extra += fmt::format("[dependencies]\n{} = \"{}\"\n", pick(in, selectable), pick(in, requirements));
    }
    constexpr std::array<std::string_view, 3> versions{"1.0.0", "2.0.0", "1.2.3-beta"};
    return synthetic::mod_manifest(id, id, pick(in, versions), extra);
}

std::string content(FuzzedDataProvider& in, std::string_view id) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return text(in, 512);
    synthetic::ContentJson json;
    for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        const std::string own = fmt::format("{}:{}", in.ConsumeIntegralInRange(0, 5) == 0 ? pick(in, mod_ids) : id,
                                            in.ConsumeBool() ? "one" : "two");
        const std::string script = in.ConsumeBool() ? std::string() : std::string(pick(in, scripts));
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: json.weapon(own, script); break;
        case 1: json.item(own, script); break;
        case 2: json.enemy(own, script); break;
        case 3: json.sound(own, in.ConsumeBool() ? "boom.wav" : "song.mus"); break;
        case 4: json.music(own, in.ConsumeBool() ? "song.mus" : "boom.wav"); break;
        case 5:
            json.record("weapons", fmt::format(R"({{"id":"{}","name":"G","damage":1,"speed":1,"cooldown":1,)"
                                               R"("behavior":"straight","target":"air",)"
                                               R"("art":{{"png":"gun.png","logical_width":{},"logical_height":8,)"
                                               R"("frames":{}}}}})",
                                               in.ConsumeBool() ? std::string("base:gun") : own,
                                               in.ConsumeIntegralInRange(1, 16), in.ConsumeIntegralInRange(1, 3)));
            break;
        default: json.record(in.ConsumeBool() ? "enemies" : "items", text(in, 128)); break;
        }
    }
    std::string out = json.text();
    // Overriding the base's gun is declared where a weapon takes its id.
    if (out.find("\"base:gun\"") != std::string::npos && in.ConsumeBool()) {
        out.insert(1, "\"overrides\":[\"base:gun\"],");
    }
    return out;
}

void package(FuzzedDataProvider& in, const fs::path& folder, std::string_view id) {
    synthetic::ModPackage made(folder, id);
    made.manifest(manifest(in, id)).file("content.json", content(in, id));
    const std::string hook = "fn on_spawn(event, state, random) { #{ commands: [], state: state } }";
    made.file("ai.rhai", in.ConsumeIntegralInRange(0, 3) == 0 ? text(in, 128) : hook);
    if (in.ConsumeBool()) made.file("extra.rhai", synthetic::hook_script(in.ConsumeIntegral<std::uint8_t>()));
    if (in.ConsumeBool()) {
        synthetic::WavFormat format;
        format.rate = in.ConsumeBool() ? 11025 : in.ConsumeIntegralInRange<std::uint32_t>(0, 50000);
        format.bits = in.ConsumeBool() ? 8 : 16;
        made.file("boom.wav", or_input(in, synthetic::wav_file(format, Bytes(64, 128))));
    }
    if (in.ConsumeBool()) {
        synthetic::MusFile score;
        score.stream = synthetic::MusEvents().play(0, 60, 100).delay(10).release(0, 60).end().bytes();
        made.file("song.mus", or_input(in, score.bytes()));
    }
    if (in.ConsumeBool()) {
        const auto width = in.ConsumeIntegralInRange<std::uint32_t>(1, 48);
        made.file("gun.png", or_input(in, synthetic::solid_png(width, 8, {200, 10, 10, 255})));
    }
}

std::optional<modding::ActiveMods> build(const Fixture& f, const modding::Discovery& discovery,
                                         const std::vector<std::string>& selected,
                                         const std::function<void()>& between = {}) {
    try {
        return modding::detail::build_active_mods(f.base, discovery, selected, *f.catalog, between);
    } catch (const core::Error&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture f;
    static const content::Registry base = f.base;
    FuzzedDataProvider in(data, size);
    std::error_code ec;
    fs::remove_all(f.mods, ec);
    fs::create_directories(f.mods);
    for (int n = in.ConsumeIntegralInRange(1, 3); n > 0; --n) {
        const std::string_view id = pick(in, mod_ids);
        const fs::path folder =
            f.mods / (in.ConsumeIntegralInRange(0, 7) == 0 ? std::string("other") : std::string(id));
        if (!fs::exists(folder)) package(in, folder, id);
    }
    std::vector<std::string> selected;
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) selected.emplace_back(pick(in, selectable));

    const modding::Discovery discovery = modding::discover(f.mods);
    const std::optional<modding::ActiveMods> built = build(f, discovery, selected);
    check(f.base == base);
    if (!built) return 0;

    const std::vector<std::string> ordered = modding::order(discovery, selected);
    check(built->pins.size() == ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const modding::InstalledMod& mod = discovery.installed.at(ordered[i]);
        check(built->pins[i] == modding::ModPin{ordered[i], mod.manifest.version, mod.hash});
        check(built->registry.roots.at(ordered[i]) == mod.root);
        for (const std::string& script : mod.manifest.scripts) check(built->scripts.has(ordered[i], script));
    }
    built->registry.validate();
    for (const auto& [id, owner] : built->registry.owners) {
        if (owner != "base") continue;
        check(base.owners.contains(id));
        if (base.weapons.contains(id)) check(built->registry.weapons.at(id) == base.weapons.at(id));
    }
    if (selected.empty()) check(built->registry == base);

    const std::optional<modding::ActiveMods> again = build(f, discovery, selected);
    check(again && again->registry == built->registry && again->pins == built->pins);

    // A package changed before the final hash pass is caught there.
    if (!ordered.empty() && in.ConsumeBool()) {
        const fs::path changed = discovery.installed.at(ordered.back()).root / "late.txt";
        check(!build(f, discovery, selected, [&] { synthetic::write_file(changed, Bytes{1}); }));
    }
    return 0;
}
