/*
 * Checks pilot records and reports how they differ from the active content and mods.
 * validate_tolerant enforces the record's own limits, throwing core::Error at the first breach.
 * Those limits cover the version, difficulty, slot count, quantities, id syntax, ownership of the
 * selection, unique well-formed mod pins, campaign ranges and script data size.
 * compatibility_report instead gathers every difference from a registry and an active pin list as
 * SaveMismatch values, without throwing. validate runs both, in that order, and throws the joined
 * messages of a non-empty report. merge_runtime_snapshot folds the runtime's pins and per-script
 * data into the record.
 */
#include <algorithm>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "content/registry.hpp"
#include "core/error.hpp"
#include "persistence/pilot_json.hpp"
#include "persistence/pilot_load.hpp"
#include "persistence/ship_rules.hpp"

namespace persistence {

namespace {

// A quantity of 1,000,000 passes and 1,000,001 is refused.
constexpr std::size_t max_saved_count = 1'000'000;
// Applied separately to the compact JSON of script_state and of script_rng.
constexpr std::size_t max_script_json_bytes = 4 * 1024 * 1024;
constexpr std::size_t max_pin_text = 128;
constexpr std::size_t max_pin_hash = 256;

// Difficulty and slot breaches share one message, so callers cannot tell them apart.
[[noreturn]] void refuse_difficulty_or_inventory() { throw core::Error("invalid pilot difficulty/inventory"); }

void validate_id(const content::ContentId& id, const char* context) {
    // The id's own check runs under the given context text.
    core::with_context(context, [&] { id.validate(); });
}

// Only lower-case ASCII letters, digits, '-' and '_' are allowed, so "Mod-A" fails on the capital.
bool is_pin_id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

bool pin_well_formed(const modding::ModPin& pin) {
    // Versions and hashes are checked only for being non-empty and short enough; only the id's
    // characters are restricted.
    return !pin.id.empty() && pin.id.size() <= max_pin_text && std::ranges::all_of(pin.id, is_pin_id_char) &&
           !pin.version.empty() && pin.version.size() <= max_pin_text && !pin.hash.empty() &&
           pin.hash.size() <= max_pin_hash;
}

const modding::ModPin* find_pin(const ModPins& pins, std::string_view id) {
    // Returns the first pin with a matching id, found by a linear search.
    const auto found = std::ranges::find(pins, id, &modding::ModPin::id);
    return found == pins.end() ? nullptr : &*found;
}

// Called only for pins whose version or hash differ, so the final fallback means only the hash
// changed.
std::string_view change_of(const modding::ModPin& saved, const modding::ModPin& active) {
    const bool version = saved.version != active.version;
    const bool content = saved.hash != active.hash;
    if (version && content) return "version and content changed";
    return version ? "version changed" : "content changed";
}

}  // namespace

std::string SaveMismatch::message() const {
    struct Text {
        std::string operator()(const MissingMod& m) const {
            return fmt::format(
                "Save requires mod {} {}; enable the matching mods in the Mods screen, or keep its saved content "
                "unavailable for now",
                m.saved.id, m.saved.version);
        }
        std::string operator()(const ModChanged& m) const {
            return fmt::format("Mod {}: saved {}, active {} ({})", m.saved.id, m.saved.version, m.active.version,
                               change_of(m.saved, m.active));
        }
        std::string operator()(const LoadOrder& m) const {
            return fmt::format("Required mod load order changed: saved {}; active {}", fmt::join(m.saved, ", "),
                               fmt::join(m.active, ", "));
        }
        std::string operator()(const ItemUnavailable& m) const {
            return fmt::format("saved item {} is unavailable; it will remain in the pilot", m.item);
        }
        std::string operator()(const QuantityOverCapacity& m) const {
            return fmt::format(
                "Item {}: saved quantity {} exceeds current capacity {}; saved quantity will be retained", m.item,
                m.saved, m.capacity);
        }
        std::string operator()(const ReserveOverCapacity& m) const {
            return fmt::format(
                "Saved reserve shield charge {} exceeds current capacity {}; saved charge will be retained", m.saved,
                m.capacity);
        }
        std::string operator()(const SelectedUnavailable& m) const {
            return fmt::format("Equipped item {} is unavailable as a selectable item", m.item);
        }
        std::string operator()(const MissionUnavailable& m) const {
            return fmt::format("Save mission {} is unavailable; choose an available mission in the hangar", m.mission);
        }
        std::string operator()(const CompletedUnavailable& m) const {
            return fmt::format("Completed mission {} is unavailable; its progression will be retained", m.mission);
        }
    };
    // std::visit calls the Text overload that matches the variant's current alternative.
    return std::visit(Text{}, kind);
}

std::vector<std::string> SaveCompatibility::messages() const {
    std::vector<std::string> out;
    out.reserve(mismatches.size());
    // One message per mismatch, in the order the report added them.
    for (const SaveMismatch& mismatch : mismatches) out.push_back(mismatch.message());
    return out;
}

// The messages are joined with "; ", and an empty report gives an empty string.
std::string SaveCompatibility::joined() const { return fmt::format("{}", fmt::join(messages(), "; ")); }

void Pilot::validate_tolerant() const {
    if (version != 1) throw core::Error::format("unsupported save version {}", version);
    if (difficulty > 3) refuse_difficulty_or_inventory();
    // Each reserve entry takes a slot alongside each inventory entry.
    if (inventory.size() + super_shield_reserves.size() > ship_slots || shield_recharge_ticks > max_recharge_ticks) {
        refuse_difficulty_or_inventory();
    }
    const auto over_limit = [](std::uint32_t count) { return count > max_saved_count; };
    if (std::ranges::any_of(inventory, over_limit, [](const auto& entry) { return entry.second; }) ||
        std::ranges::any_of(super_shield_reserves, over_limit)) {
        throw core::Error("saved inventory quantity exceeds API limit");
    }
    // Any inventory entry for the super shield, whatever its count, satisfies this check.
    if (!super_shield_reserves.empty() && !inventory.contains(shop_item::super_shield)) {
        throw core::Error("reserve shields require an equipped module");
    }
    validate_id(mission, "invalid saved mission ID");
    for (const auto& [id, count] : inventory) validate_id(id, "invalid saved item ID");
    if (selected) {
        const auto owned = inventory.find(*selected);
        // A selected item held with count 0 counts as not owned.
        if (owned == inventory.end() || owned->second == 0) {
            throw core::Error::format("equipped item {} is not owned", *selected);
        }
    }
    for (const content::ContentId& id : completed) validate_id(id, "invalid completed mission ID");
    for (auto pin = mods.begin(); pin != mods.end(); ++pin) {
        // Each pin is compared with all earlier ones, so a repeated id is reported as a duplicate
        // before its form is checked.
        if (std::any_of(mods.begin(), pin, [&](const modding::ModPin& earlier) { return earlier.id == pin->id; })) {
            throw core::Error::format("duplicate saved mod {}", pin->id);
        }
        if (!pin_well_formed(*pin)) throw core::Error::format("invalid saved mod pin {}", pin->id);
    }
    if (legacy_progress) {
        const LegacyProgress& progress = *legacy_progress;
        const auto wave_ok = [](std::uint32_t wave) { return wave <= 8; };
        const auto difficulty_ok = [](std::uint32_t level) { return level <= 3; };
        // The ranges match LegacyProgress: sector 0..2, waves 0..8, difficulties 0..3.
        if (progress.sector > 2 || !std::ranges::all_of(progress.waves, wave_ok) ||
            !std::ranges::all_of(progress.difficulties, difficulty_ok)) {
            throw core::Error("invalid saved campaign progression");
        }
    }
    // The size is measured on the compact serialised form, in bytes.
    if (core::json::to_compact(script_state).size() > max_script_json_bytes) {
        throw core::Error("saved script state exceeds limit");
    }
    if (core::json::to_compact(script_rng).size() > max_script_json_bytes) {
        throw core::Error("saved script RNG exceeds limit");
    }
}

SaveCompatibility Pilot::compatibility_report(const content::Registry& registry, const ModPins& active) const {
    SaveCompatibility report;
    const auto add = [&](auto mismatch) { report.mismatches.push_back(SaveMismatch{std::move(mismatch)}); };

    // A saved pin is either missing from the active list or changed in version or hash. Active
    // mods the save never pinned are not reported here.
    for (const modding::ModPin& saved : mods) {
        const modding::ModPin* current = find_pin(active, saved.id);
        if (current == nullptr) {
            add(SaveMismatch::MissingMod{saved});
        } else if (current->version != saved.version || current->hash != saved.hash) {
            add(SaveMismatch::ModChanged{saved, *current});
        }
    }
    // Load order compares only mods present in both lists, each in its own list's order. Saved
    // [a,b,c] with active [b,a] compares [a,b] with [b,a], which is a mismatch, and c is reported
    // only as missing.
    SaveMismatch::LoadOrder order;
    for (const modding::ModPin& pin : mods) {
        if (find_pin(active, pin.id) != nullptr) order.saved.push_back(pin.id);
    }
    for (const modding::ModPin& pin : active) {
        if (find_pin(mods, pin.id) != nullptr) order.active.push_back(pin.id);
    }
    if (order.saved != order.active) add(std::move(order));

    if (!registry.missions.contains(mission)) add(SaveMismatch::MissionUnavailable{mission});
    for (const auto& [id, count] : inventory) {
        const auto item = registry.items.find(id);
        if (item == registry.items.end()) {
            add(SaveMismatch::ItemUnavailable{id});
        } else if (count > item->second.max_count) {
            add(SaveMismatch::QuantityOverCapacity{id, count, item->second.max_count});
        }
    }
    // When the super shield is not registered, reserves go unchecked; its inventory entry is
    // already reported as unavailable above.
    if (const auto shield = registry.items.find(shop_item::super_shield); shield != registry.items.end()) {
        const std::uint32_t capacity = shield->second.max_count;
        const auto over = std::ranges::find_if(super_shield_reserves, [&](std::uint32_t c) { return c > capacity; });
        // Only the first reserve over capacity is reported.
        if (over != super_shield_reserves.end()) add(SaveMismatch::ReserveOverCapacity{*over, capacity});
    }
    if (selected) {
        const auto item = registry.items.find(*selected);
        // A selection must name a registered item that is marked special.
        if (item == registry.items.end() || !item->second.special) add(SaveMismatch::SelectedUnavailable{*selected});
    }
    for (const content::ContentId& id : completed) {
        if (!registry.missions.contains(id)) add(SaveMismatch::CompletedUnavailable{id});
    }
    return report;
}

void Pilot::validate(const content::Registry& registry, const ModPins& active) const {
    // The tolerant checks run first, so a malformed record throws its own error before any content
    // comparison.
    validate_tolerant();
    const SaveCompatibility report = compatibility_report(registry, active);
    if (!report.empty()) throw core::Error(report.joined());
}

void Pilot::merge_runtime_snapshot(const ModPins& active, const ScriptStates& states,
                                   const ScriptGenerators& generators) {
    ModPins merged = active;
    for (const modding::ModPin& pin : mods) {
        // Saved pins of inactive mods follow the active ones in their saved order: active [b] with
        // saved [a,b] gives [b,a].
        if (find_pin(active, pin.id) == nullptr) merged.push_back(pin);
    }
    mods = std::move(merged);
    // Runtime entries replace saved ones with the same key; saved keys the runtime lacks stay.
    for (const auto& [key, value] : states) script_state.insert_or_assign(key, value);
    for (const auto& [key, rng] : generators) script_rng.insert_or_assign(key, rng);
}

}  // namespace persistence
