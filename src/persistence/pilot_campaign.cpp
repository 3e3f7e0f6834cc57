/*
 * Moves a pilot past the mission it has just won. advance_mission adds the mission to completed.
 * When the mission's id parses as a game mission and it has a legacy map, it then advances the
 * game's campaign state (legacy_progress, difficulty and next wave). Otherwise it follows the
 * mission's next link or its campaign list. complete_mission and complete_mission_tolerant run
 * that advance and then validate, either strictly against the pilot's own pins or tolerantly. demo
 * builds a fixed pilot for replaying a demo recording, resolving shop object numbers through
 * item_with_legacy_number.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "persistence/game_content.hpp"
#include "persistence/pilot.hpp"
#include "persistence/ship_rules.hpp"

namespace persistence {

namespace {

constexpr std::uint32_t training_waves = 4;
constexpr std::uint32_t training = 0;
constexpr std::uint32_t highest_difficulty = 3;

// What a pilot keeps after training: fresh credits and the basic ship.
constexpr std::uint32_t post_training_credits = 10000;
constexpr std::uint32_t post_training_energy = 75;

// Training ends once: the pilot starts the campaign with the basic ship and
// fresh credits, keeping only what content that is not active owns.
void end_training(Pilot& pilot, LegacyProgress& progress, const content::Registry& registry) {
    std::map<content::ContentId, std::uint32_t> kept;
    for (const auto& [id, count] : pilot.inventory) {
        // Only items the active registry lacks survive; every active item is dropped in favour of
        // the basic ship.
        if (!registry.items.contains(id)) kept.emplace(id, count);
    }
    // The selection is kept only when it names a kept item, because validate_tolerant refuses a
    // selection the inventory does not own.
    if (pilot.selected && !kept.contains(*pilot.selected)) pilot.selected.reset();
    pilot.inventory = {{shop_item::forward_guns, 1}, {shop_item::energy, post_training_energy}};
    // Kept entries are laid over the basic ship's two entries.
    for (auto& [id, count] : kept) pilot.inventory.insert_or_assign(id, count);
    pilot.super_shield_reserves.clear();
    pilot.shield_recharge_ticks = 0;
    pilot.credits = post_training_credits;
    progress.training_completed = true;
    for (std::uint32_t& level : progress.difficulties) {
        // Sectors still at training difficulty move up to level 1, so {0,0,0,0} becomes {1,1,1,1}.
        if (level == training) level = 1;
    }
}

void advance_game_campaign(Pilot& pilot, GameMission won, const content::Registry& registry) {
    const std::uint32_t entry_difficulty = pilot.difficulty;
    LegacyProgress progress = pilot.legacy_progress.value_or(LegacyProgress{});
    // A pilot with no saved progress starts from zeroed progress, with every sector at the pilot's
    // difficulty; difficulty 2 gives {2,2,2,2}.
    if (!pilot.legacy_progress) progress.difficulties.fill(entry_difficulty);
    // won.sector is 1-based; s is the array index.
    const std::size_t s = won.sector - 1;

    progress.difficulties[s] = entry_difficulty;
    const std::uint32_t last_wave = entry_difficulty == training ? training_waves : game_waves_per_sector;
    std::uint32_t next_sector = 0;
    // Mid-sector win: winning sector 2 wave 3 at difficulty 2 stores waves[1]=3, keeps difficulty
    // 2 and makes sector 2 wave 4 next.
    if (won.wave < last_wave) {
        progress.sector = static_cast<std::uint32_t>(s);
        progress.waves[s] = won.wave;
        pilot.difficulty = progress.difficulties[s];
        next_sector = static_cast<std::uint32_t>(s);
    } else {
        // end_training leaves pilot.difficulty untouched, so the next line still raises from the
        // entry level. Finishing training at 0 sets that sector to 1.
        if (entry_difficulty == training && !progress.training_completed) end_training(pilot, progress, registry);
        // Finishing a sector raises its difficulty by one, capped at 3.
        progress.difficulties[s] = std::min(pilot.difficulty + 1, highest_difficulty);
        progress.waves[s] = 0;
        if (entry_difficulty == training) {
            // Finishing training clears every sector's waves and restarts at sector 1 wave 1.
            progress.waves.fill(0);
            next_sector = 0;
        } else {
            // Wraps to the following sector index: finishing sector 3 gives 3 % 3 = 0, which is
            // sector 1.
            next_sector = won.sector % game_sectors;
        }
        progress.sector = next_sector;
        pilot.difficulty = progress.difficulties[next_sector];
    }
    // The next mission resumes the next sector at the wave after its stored count, so a
    // just-finished sector, zeroed above, restarts at wave 1.
    pilot.mission = game_mission_id(next_sector + 1, progress.waves[next_sector] + 1);
    pilot.legacy_progress = progress;
}

void advance_general(Pilot& pilot, const content::MissionDef& won, const content::Registry& registry) {
    // A mission's own next link takes precedence over any campaign list.
    if (won.next) {
        pilot.mission = *won.next;
        return;
    }
    // Only the first campaign that lists the won mission is used. When no campaign lists it, the
    // pilot's mission stays unchanged.
    for (const auto& [id, campaign] : registry.campaigns) {
        const auto found = std::ranges::find(campaign.missions, won.id);
        if (found == campaign.missions.end()) continue;
        // The last mission of a campaign is offered again.
        if (std::next(found) != campaign.missions.end()) pilot.mission = *std::next(found);
        return;
    }
}

// The loadouts the game's demo recordings were flown with, per sector index:
// shop object number and count.
struct DemoItem {
    std::uint32_t object;
    std::uint32_t count;
};
constexpr std::size_t demo_items_per_sector = 6;
// One row per sector index 0..2; demo resolves each pair through item_with_legacy_number.
constexpr std::array<std::array<DemoItem, demo_items_per_sector>, game_sectors> demo_loadouts{{
    {{{2, 1}, {11, 1}, {4, 1}, {7, 1}, {5, 1}, {14, 1}}},
    {{{11, 4}, {15, 100}, {1, 1}, {2, 1}, {5, 1}, {8, 1}}},
    {{{11, 4}, {15, 100}, {1, 1}, {2, 1}, {13, 1}, {8, 1}}},
}};
constexpr std::array<std::uint32_t, game_sectors> demo_bonus_credits{0, 327683, 876543};
constexpr std::array<std::uint32_t, game_sectors> demo_selected_object{5, 8, 8};
constexpr std::uint32_t demo_credits = 10000;
const content::ContentId demo_detector{"base:detect"};

}  // namespace

void Pilot::advance_mission(const content::Registry& registry) {
    const auto found = registry.missions.find(mission);
    // The current mission is taken as the one just won, so it must still be registered.
    if (found == registry.missions.end()) throw core::Error("completed mission is unavailable");
    const content::MissionDef& won = found->second;
    // A replayed mission is recorded only once, which keeps completed in first-completion order.
    if (std::ranges::find(completed, mission) == completed.end()) completed.push_back(mission);

    const auto game = parse_game_mission_id(mission.str());
    if (game && won.legacy_map) {
        advance_game_campaign(*this, *game, registry);
    } else {
        advance_general(*this, won, registry);
    }
}

void Pilot::complete_mission(const content::Registry& registry) {
    advance_mission(registry);
    // The pilot's own pins stand for the active mods: only content can differ.
    validate(registry, mods);
}

void Pilot::complete_mission_tolerant(const content::Registry& registry) {
    advance_mission(registry);
    validate_tolerant();
}

Pilot Pilot::demo(std::uint32_t sector, const content::Registry& registry) {
    Pilot pilot = make_default();
    pilot.credits = demo_credits;
    pilot.difficulty = highest_difficulty;
    pilot.inventory.insert_or_assign(demo_detector, 1);
    // The range check precedes every table lookup indexed by sector.
    if (sector >= game_sectors) throw core::Error("invalid demo sector");
    for (const DemoItem& entry : demo_loadouts[sector]) {
        const content::ItemDef* item = item_with_legacy_number(registry, entry.object);
        // A loadout object that no item carries aborts the demo, whereas a missing selected object
        // just leaves the selection empty.
        if (item == nullptr) throw core::Error("missing demo item");
        // insert_or_assign overwrites make_default's counts when a loadout object resolves to
        // energy or forward guns.
        pilot.inventory.insert_or_assign(item->id, entry.count);
    }
    // Final credits are demo_credits plus the sector's bonus.
    pilot.credits += demo_bonus_credits[sector];
    if (const content::ItemDef* special = item_with_legacy_number(registry, demo_selected_object[sector])) {
        pilot.selected = special->id;
    }
    return pilot;
}

}  // namespace persistence
