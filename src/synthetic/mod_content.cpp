/*
 * Generates mod package contents. ContentJson gathers records by kind and renders a content.json,
 * and hook_script produces different script text for each seed. write_mod_workload combines them
 * into a chain of packages on disk. write_briefing_pictures adds one-colour PNGs for every sector
 * and wave.
 */
#include "synthetic/mod_content.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "assets/catalog_names.hpp"
#include "synthetic/mod_package.hpp"
#include "synthetic/writers.hpp"

namespace synthetic {

namespace {

std::string script_field(std::string_view script) {
    // An empty script adds nothing; otherwise the text begins with a comma so it can follow the
    // record's last field.
    return script.empty() ? std::string() : fmt::format(R"(,"script":"{}")", script);
}

}  // namespace

ContentJson& ContentJson::record(std::string_view kind, std::string json) {
    // Kinds keep the order of their first record and are found by a linear search; each later
    // record of a kind is appended to that kind's list.
    auto found = std::find_if(kinds_.begin(), kinds_.end(), [&](const auto& entry) { return entry.first == kind; });
    if (found == kinds_.end()) found = kinds_.insert(kinds_.end(), {std::string(kind), {}});
    found->second.push_back(std::move(json));
    return *this;
}

ContentJson& ContentJson::weapon(std::string_view id, std::string_view script) {
    return record("weapons", fmt::format(R"({{"id":"{}","name":"Weapon","damage":5,"speed":4,"cooldown":6,)"
                                         R"("behavior":"straight","target":"all"{}}})",
                                         id, script_field(script)));
}

ContentJson& ContentJson::item(std::string_view id, std::string_view script) {
    return record("items", fmt::format(R"({{"id":"{}","name":"Item","price":100,"max_count":5{}}})", id,
                                       script_field(script)));
}

ContentJson& ContentJson::enemy(std::string_view id, std::string_view script) {
    return record("enemies", fmt::format(R"({{"id":"{}","name":"Enemy","health":20,"path":[[0,40],[10,80]]{}}})", id,
                                         script_field(script)));
}

ContentJson& ContentJson::sound(std::string_view id, std::string_view file) {
    return record("sounds", fmt::format(R"({{"id":"{}","name":"Sound","file":"{}"}})", id, file));
}

ContentJson& ContentJson::music(std::string_view id, std::string_view file) {
    return record("music", fmt::format(R"({{"id":"{}","name":"Music","file":"{}"}})", id, file));
}

std::string ContentJson::text() const {
    std::string out = "{";
    for (const auto& [kind, records] : kinds_) {
        // out holds only "{" until the first kind is written, so commas appear only between kinds.
        if (out.size() > 1) out += ",";
        out += fmt::format("\n\"{}\":[\n{}\n]", kind, fmt::join(records, ",\n"));
    }
    return out + "\n}";
}

std::string hook_script(std::size_t seed) {
    // {0} is the seed and {1} is seed % 5 + 1, and doubled braces are literal braces for fmt; for
    // seed 13, on_hit adds 4 to the random damage.
    return fmt::format(R"(// Hooks of synthetic script {0}.
fn on_spawn(event, state, random) {{
    let count = if state == () {{ 0 }} else {{ state.count }};
    #{{ commands: [], state: #{{ count: count + 1, seed: {0} }} }}
}}

fn on_hit(event, state, random) {{
    let damage = (random[0] % 7) + {1};
    let commands = [];
    if damage > 4 {{
        commands.push(#{{ op: "effect", x: event.x, y: event.y }});
    }}
    #{{ commands: commands, state: state }}
}}

fn on_tick(event, state, random) {{
    let total = 0;
    for i in 0..8 {{
        total += (random[i] * (i + {1})) % 13;
    }}
    if total > 40 && event.tick % 35 == 0 {{
        #{{ commands: [#{{ op: "credits", amount: total - 40 }}], state: state }}
    }} else {{
        #{{ commands: [], state: state }}
    }}
}}

fn on_death(event, state, random) {{
    let drop = random[1] % 4 == 0;
    #{{ commands: if drop {{ [#{{ op: "give_item", item: "base:energy", count: 1 }}] }} else {{ [] }}, state: state }}
}}
)",
                       seed, seed % 5 + 1);
}

std::vector<std::string> write_mod_workload(const std::filesystem::path& mods, const ModWorkload& workload) {
    std::vector<std::string> ids;
    for (std::size_t p = 0; p < workload.packages; ++p) {
        const std::string id = fmt::format("mod_{:02}", p);
        std::string extra = "scripts = [";
        for (std::size_t s = 0; s < workload.scripts; ++s) {
            extra += fmt::format("{}\"scripts/hook_{:02}.rhai\"", s == 0 ? "" : ", ", s);
        }
        extra += "]\n";
        // Every package after the first depends on the one written just before it, so the packages
        // form a chain back to mod_00.
        if (p > 0) extra += fmt::format("[dependencies]\n{} = \"^1\"\n", ids.back());

        ModPackage package(mods / id, id);
        package.manifest(mod_manifest(id, id, "1.0.0", extra));
        ContentJson content;
        for (std::size_t r = 0; r < workload.records; ++r) {
            const std::string record = fmt::format("{}:r{:04}", id, r);
            // Record r uses script r % scripts, so when there are at least as many records as
            // scripts, every script is referenced.
            const std::string script =
                workload.scripts == 0 ? std::string() : fmt::format("scripts/hook_{:02}.rhai", r % workload.scripts);
            // The kind follows r % 3: 0 is a weapon, 1 an item and 2 an enemy, so records 0, 3, 6
            // and so on are weapons.
            switch (r % 3) {
                case 0: content.weapon(record, script); break;
                case 1: content.item(record, script); break;
                default: content.enemy(record, script); break;
            }
        }
        package.file("content.json", content.text());
        // The seed p * scripts + s differs across all packages; with 10 scripts, script 3 of
        // package 1 gets seed 13.
        for (std::size_t s = 0; s < workload.scripts; ++s) {
            package.file(fmt::format("scripts/hook_{:02}.rhai", s), hook_script(p * workload.scripts + s));
        }
        ids.push_back(id);
    }
    return ids;
}

void write_briefing_pictures(GameData& data) {
    // Both PNGs are encoded once, and the same bytes are reused for every sector and wave.
    const Bytes standard = solid_png(320, 200, {40, 60, 90, 255});
    const Bytes hd = solid_png(640, 400, {40, 60, 90, 255});
    for (std::size_t sector = 1; sector <= assets::names::sector_count; ++sector) {
        for (std::size_t wave = 1; wave <= assets::names::wave_count; ++wave) {
            data.file(fmt::format("briefings/sector_{}_wave_{}_sd.png", sector, wave), standard);
            data.file(fmt::format("briefings/sector_{}_wave_{}_hd.png", sector, wave), hd);
        }
    }
}

}  // namespace synthetic
