/*
 * Turns a base content registry and a selection of discovered mods into the active mod set. The
 * selection is put in load order and each package is checked against a fresh scan and reloaded by
 * hash. Packages are then applied in that order: content merged into the registry, scripts
 * compiled and a pin recorded. After all are in, artwork, mod sounds and music, and script
 * references are checked against the merged result, and a last pass rehashes every package. Any
 * failure throws and drops the half-built value, so no partial activation is returned.
 */
#include "modding/active_mods.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/error.hpp"
#include "core/text.hpp"
#include "modding/activation_seam.hpp"
#include "modding/artwork.hpp"
#include "modding/discovery.hpp"
#include "modding/load_order.hpp"
#include "sound/music_file.hpp"
#include "sound/sound_file.hpp"

namespace modding {

namespace {

constexpr std::string_view base_namespace = "base";

// The view borrows the vector, so each caller keeps its bytes alive for as long as the text is
// used.
std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every package in load order must still be the one the scan found: present
// in a fresh scan of the same directory, loading, of the same id and hash.
void verify(const Discovery& discovery, const std::vector<std::string>& load_order) {
    std::optional<Discovery> fresh;
    // Without a root no fresh scan is made, and only the reload and hash check below apply.
    if (discovery.root) fresh = discover(*discovery.root);
    for (const std::string& id : load_order) {
        const InstalledMod& mod = discovery.installed.at(id);
        // A fresh scan that dropped the id is reported together with all of that scan's problems,
        // joined by semicolons.
        if (fresh && !fresh->installed.contains(id)) {
            throw core::Error::format(
                "{}: package removed, invalid or duplicated since discovery; rescan the Mods screen ({})", id,
                fmt::join(fresh->problems, "; "));
        }
        const InstalledMod reloaded = core::with_context(
            [&] { return fmt::format("{}: package changed or was removed; rescan the Mods screen", id); },
            [&] { return load_package(mod.root); });
        // Both the id and the hash must match what discovery recorded.
        if (reloaded.manifest.id != id || reloaded.hash != mod.hash) {
            throw core::Error::format("{}: package changed since discovery; rescan the Mods screen before applying",
                                      id);
        }
    }
}

// Merges one package's content and compiles its scripts.
void apply(ActiveMods& active, const std::string& id, const InstalledMod& mod) {
    const Manifest& manifest = mod.manifest;
    const std::vector<std::uint8_t> bytes = read_package_file(mod.root, manifest.content);
    content::ContentPack pack = core::with_context([&] { return fmt::format("{}: invalid content", id); },
                                                   [&] { return content::ContentPack::from_json(text_of(bytes)); });
    // Recording the root lets the later sound and music checks find this owner's files through
    // owner_root; without it they throw.
    active.registry.roots[id] = mod.root;
    // The working registry is dropped whole on any failure, so the merge
    // needs no copy of its own to be all or nothing.
    active.registry.apply_inner(std::move(pack), id);
    // Scripts are read in manifest order, and each must be valid UTF-8 before it is added under
    // this mod's id.
    for (const std::string& path : manifest.scripts) {
        const std::vector<std::uint8_t> source = read_package_file(mod.root, path);
        core::with_context([&] { return fmt::format("{}/{}: source must be UTF-8", id, path); },
                           [&] { core::require_utf8(text_of(source)); });
        active.scripts.add(id, path, text_of(source));
    }
    // One pin per applied package, in load order, holding the version and hash it was built from.
    active.pins.push_back({id, manifest.version, mod.hash});
}

const std::filesystem::path& owner_root(const content::Registry& registry, const std::string& owner,
                                        const char* missing) {
    const auto root = registry.roots.find(owner);
    if (root == registry.roots.end()) throw core::Error(missing);
    return root->second;
}

// Every mod sound and music track decodes within its limits; what was
// decoded is dropped.
void check_sounds(const content::Registry& registry) {
    // Plain references, not structured bindings: the lambdas below capture them.
    for (const auto& entry : registry.owners) {
        const content::ContentId& id = entry.first;
        const std::string& owner = entry.second;
        // Base-owned content is skipped; only mod files are decoded here.
        if (owner == base_namespace) continue;
        // An id can be both a sound and a music entry; each kind found is checked separately.
        if (const auto sound = registry.sounds.find(id); sound != registry.sounds.end()) {
            const std::string& file = sound->second.file;
            const auto bytes = read_package_file(owner_root(registry, owner, "missing sound root"), file);
            core::with_context([&] { return fmt::format("{}/{}: invalid sound", owner, file); },
                               [&] { (void)sound::decode(bytes); });
        }
        if (const auto music = registry.music.find(id); music != registry.music.end()) {
            const std::string& file = music->second.file;
            const auto& root = owner_root(registry, owner, "missing music root");
            core::with_context([&] { return fmt::format("{}/{}: invalid music {}", owner, file, id); },
                               [&] { (void)sound::load_music(root, file); });
        }
    }
}

// Every script a definition names was compiled for the definition's owner.
void check_script_references(const content::Registry& registry, const ScriptRuntime& scripts) {
    // A generic lambda over any definition map whose values carry an optional script; an id absent
    // from this kind, or with no script, passes. Scripts are looked up under the definition's
    // owner, so naming another mod's script fails.
    const auto check = [&](const auto& kind, const content::ContentId& id, const std::string& owner) {
        const auto found = kind.find(id);
        if (found == kind.end() || !found->second.script) return;
        const std::string& path = *found->second.script;
        if (!scripts.has(owner, path)) {
            throw core::Error::format("{}: script {} must appear in manifest.scripts", owner, path);
        }
    };
    for (const auto& [id, owner] : registry.owners) {
        check(registry.weapons, id, owner);
        check(registry.enemies, id, owner);
        check(registry.items, id, owner);
        check(registry.missions, id, owner);
    }
}

// No package changed while it was being applied.
void final_hashes(const Discovery& discovery, const std::vector<std::string>& load_order) {
    for (const std::string& id : load_order) {
        const InstalledMod& mod = discovery.installed.at(id);
        // Each package is hashed again after every file read, so a change made during apply or the
        // checks is caught.
        if (load_package(mod.root).hash != mod.hash) {
            throw core::Error::format("{}: package changed while loading; rescan the Mods screen before applying", id);
        }
    }
}

}  // namespace

ActiveMods ActiveMods::build(content::Registry base, const Discovery& discovery,
                             const std::vector<std::string>& selected, const assets::Catalog& catalog) {
    return detail::build_active_mods(std::move(base), discovery, selected, catalog, {});
}

namespace detail {

ActiveMods build_active_mods(content::Registry base, const Discovery& discovery,
                             const std::vector<std::string>& selected, const assets::Catalog& catalog,
                             const std::function<void()>& before_final_pass) {
    ActiveMods active{std::move(base), {}, ScriptRuntime()};
    const std::vector<std::string> load_order = order(discovery, selected);
    // Verification runs before any package is applied, so a stale scan fails before any merging is
    // done.
    verify(discovery, load_order);
    for (const std::string& id : load_order) apply(active, id, discovery.installed.at(id));
    validate_artwork(active.registry, catalog);
    check_sounds(active.registry);
    check_script_references(active.registry, active.scripts);
    // The test hook runs after all checks and just before the final hash pass, so a package it
    // changes must fail there.
    if (before_final_pass) before_final_pass();
    final_hashes(discovery, load_order);
    return active;
}

}  // namespace detail

}  // namespace modding
