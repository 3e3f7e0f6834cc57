/*
 * Caches decoded game sounds, mod sounds and mod music in one map per kind and returns copies of
 * the cached values. Game sounds come from the asset catalog and stay for the bank's lifetime. Mod
 * sounds and music are found through the registry's owner and root maps, read from disk and
 * counted against a budget. A cache that would go over its budget is emptied whole before the new
 * entry goes in. clear_mods empties both mod caches and resets their counters.
 */
#include "sound/sound_bank.hpp"

#include <algorithm>

#include "assets/contained.hpp"
#include "core/error.hpp"
#include "core/read_file.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "sound/music_file.hpp"
#include "sound/sound_file.hpp"

namespace sound {
namespace {

constexpr std::int32_t centre_pan = 127;

// A linear scan of the built-in sound table for a row with this asset id.
bool is_table_asset(std::uint32_t id) {
    return std::any_of(legacy_tables::sound_rows.begin(), legacy_tables::sound_rows.end(),
                       [&](const legacy_tables::LegacySound& row) { return row.asset == id; });
}

// The owner's root of a mod definition, or the given errors.
const std::filesystem::path& owner_root(const content::Registry& registry, const content::ContentId& id,
                                        const char* missing_owner, const char* missing_root) {
    // Two lookups: first the definition's owner, then that owner's root. The returned reference
    // points into the registry and is valid only as long as the registry is.
    const auto owner = registry.owners.find(id);
    if (owner == registry.owners.end()) throw core::Error(missing_owner);
    const auto root = registry.roots.find(owner->second);
    if (root == registry.roots.end()) throw core::Error(missing_root);
    return root->second;
}

}  // namespace

std::uint64_t score_cost(const audio::MusScore& score) {
    std::uint64_t cost = 0;
    for (const audio::MusFrame& frame : score.frames) {
        // Each frame costs 32 plus 4 per event, so three frames with 2, 0 and 5 events cost 3 * 32
        // + 7 * 4 = 124.
        cost += score_cost_per_frame + score_cost_per_event * frame.events.size();
    }
    return cost;
}

simulation::SoundEvent ui_event(std::string_view name) {
    // The first row with a matching name wins.
    for (const legacy_tables::LegacySound& row : legacy_tables::sound_rows) {
        if (row.name == name) {
            // The row's random-pitch flag is not applied to interface sounds.
            return {row.asset, centre_pan, row.pitch, row.volume, row.priority};
        }
    }
    throw core::Error("unknown original UI sound");
}

audio::DigitalSample SoundBank::original(const assets::Catalog& catalog, std::uint32_t id) {
    // Cached under the requested id, not under the entry read, so a table row's id finds its
    // digital patch again.
    if (const auto cached = game_sounds_.find(id); cached != game_sounds_.end()) return cached->second;
    std::uint32_t entry = id;
    if (is_table_asset(id)) {
        // Keeps id + offset from wrapping past the 32-bit maximum.
        if (id > UINT32_MAX - digital_asset_offset) throw core::Error("sound variant overflow");
        entry = id + digital_asset_offset;
    }
    const std::vector<std::uint8_t> bytes = catalog.read(entry);
    audio::DigitalSample sample = core::with_context(
        [&] { return fmt::format("original sound {:#x}, digital asset {:#x}", id, entry); },
        [&] { return audio::DigitalSample::decode(bytes); });
    return game_sounds_.emplace(id, std::move(sample)).first->second;
}

void SoundBank::preload_originals(const assets::Catalog& catalog) {
    // Every row goes through original, so rows that name the same asset decode it only once.
    for (const legacy_tables::LegacySound& row : legacy_tables::sound_rows) original(catalog, row.asset);
}

audio::DigitalSample SoundBank::mod_sample(const content::Registry& registry, const content::ContentId& id) {
    const auto definition = registry.sounds.find(id);
    if (definition == registry.sounds.end()) throw core::Error("missing mod sound definition");
    // The definition is checked before the cache, so a cached sound whose definition has left the
    // registry still throws.
    if (const auto cached = mod_samples_.find(id); cached != mod_samples_.end()) return cached->second;
    const auto& root = owner_root(registry, id, "missing sound owner", "missing sound asset root");
    const auto path = assets::contained(root, definition->second.file);
    // A byte past the limit is enough for decode to refuse the file.
    const std::vector<std::uint8_t> bytes = core::read_file(path, {}, max_sound_file_size + 1);
    audio::DigitalSample sample = core::with_context([&] { return fmt::format("mod sound {}", id.str()); },
                                                     [&] { return decode(bytes); });
    const std::uint64_t size = sample.samples.size();
    // Eviction is all or nothing. With 60 MiB of sample entries cached and an 8 MiB sample
    // arriving, the cache is emptied and then holds only the new 8 MiB. A single sample larger
    // than the whole budget is still cached and counted.
    if (mod_sample_bytes_ + size > mod_sample_budget) {
        mod_samples_.clear();
        mod_sample_bytes_ = 0;
    }
    mod_sample_bytes_ += size;
    return mod_samples_.emplace(id, std::move(sample)).first->second;
}

audio::MusScore SoundBank::mod_music(const content::Registry& registry, const content::ContentId& id) {
    // Unlike mod_sample, this tries the cache first, so a cached score is returned even after its
    // definition is gone.
    if (const auto cached = mod_music_.find(id); cached != mod_music_.end()) return cached->second;
    const auto definition = registry.music.find(id);
    if (definition == registry.music.end()) throw core::Error("missing mod music definition");
    const auto& root = owner_root(registry, id, "missing music owner", "missing music asset root");
    audio::MusScore score = core::with_context([&] { return fmt::format("music {}", id.str()); },
                                               [&] { return load_music(root, definition->second.file); });
    const std::uint64_t cost = score_cost(score);
    // The same whole-cache eviction as for sounds, measured in the cost units of score_cost.
    if (mod_music_cost_ + cost > mod_music_budget) {
        mod_music_.clear();
        mod_music_cost_ = 0;
    }
    mod_music_cost_ += cost;
    return mod_music_.emplace(id, std::move(score)).first->second;
}

void SoundBank::clear_mods() {
    mod_samples_.clear();
    mod_music_.clear();
    mod_sample_bytes_ = 0;
    mod_music_cost_ = 0;
}

}  // namespace sound
