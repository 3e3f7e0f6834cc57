#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "assets/catalog.hpp"
#include "audio/digital_sample.hpp"
#include "audio/mus_score.hpp"
#include "content/registry.hpp"
#include "simulation/records.hpp"

// The cache through which the host, the cinematics and the interface get
// game sounds, mod sounds and mod music, each decoded once and handed out as
// copies.
namespace sound {

inline constexpr std::uint64_t mod_sample_budget = 67108864;  // sample bytes
inline constexpr std::uint64_t mod_music_budget = 16777216;   // score cost units
inline constexpr std::uint64_t score_cost_per_frame = 32;
inline constexpr std::uint64_t score_cost_per_event = 4;
// The digital patch of a sound-table row is this many entries after its asset.
inline constexpr std::uint32_t digital_asset_offset = 4;

// What a score counts against the music budget.
std::uint64_t score_cost(const audio::MusScore& score);

// The request for an interface sound of the built-in sound table, centred.
// Throws "unknown original UI sound".
simulation::SoundEvent ui_event(std::string_view name);

class SoundBank {
public:
    // A game sound by id; ids of sound-table rows read their digital patch.
    audio::DigitalSample original(const assets::Catalog& catalog, std::uint32_t id);
    // Every sound of the built-in table, in table order; stops at the first error.
    void preload_originals(const assets::Catalog& catalog);
    audio::DigitalSample mod_sample(const content::Registry& registry, const content::ContentId& id);
    audio::MusScore mod_music(const content::Registry& registry, const content::ContentId& id);
    // Forgets mod sounds and music (the active mods changed); game sounds stay.
    void clear_mods();

    const std::map<std::uint32_t, audio::DigitalSample>& game_sounds() const { return game_sounds_; }
    const std::map<content::ContentId, audio::DigitalSample>& mod_samples() const { return mod_samples_; }
    const std::map<content::ContentId, audio::MusScore>& mod_scores() const { return mod_music_; }
    std::uint64_t mod_sample_bytes() const { return mod_sample_bytes_; }
    std::uint64_t mod_music_cost() const { return mod_music_cost_; }

private:
    std::map<std::uint32_t, audio::DigitalSample> game_sounds_;
    std::map<content::ContentId, audio::DigitalSample> mod_samples_;
    std::map<content::ContentId, audio::MusScore> mod_music_;
    std::uint64_t mod_sample_bytes_ = 0;
    std::uint64_t mod_music_cost_ = 0;
};

}  // namespace sound
