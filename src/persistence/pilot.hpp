#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/content_id.hpp"
#include "core/json_value.hpp"
#include "modding/mod_pin.hpp"
#include "simulation/rng.hpp"

namespace content {
struct Registry;
}

// The pilot record is plain data that the simulation reads; the behaviour
// declared here (files, checks, shop, campaign, import) lives in the
// persistence library.
namespace persistence {

struct PilotLoad;
struct SaveCompatibility;

// Per-script data keyed "{mod id}/{script path}", the same maps the script
// runtime keeps, so its snapshot merges entry for entry.
using ScriptStates = std::map<std::string, core::json::Value, std::less<>>;
using ScriptGenerators = std::map<std::string, simulation::LegacyRng, std::less<>>;
using ModPins = std::vector<modding::ModPin>;

// The game's own campaign state, carried by pilots imported from its saves
// and advanced after each won game mission.
struct LegacyProgress {
    static constexpr std::size_t sectors = 3;

    std::int32_t portrait = 0;
    std::uint32_t sector = 0;                               // 0..2
    std::array<std::uint32_t, sectors> waves{};             // waves completed per sector, 0..8
    std::array<std::uint32_t, sectors + 1> difficulties{};  // per sector, 0..3; the fourth is only carried
    bool training = false;
    bool training_completed = false;

    friend bool operator==(const LegacyProgress&, const LegacyProgress&) = default;
};

// Everything kept about one player between runs. A plain value: copies are
// deep and independent. Fields in the order of the pilot file's keys.
struct Pilot {
    std::uint32_t version = 1;
    std::string name = "Pilot";
    std::string callsign = "MORVAY";
    std::uint32_t credits = 0;
    std::uint32_t difficulty = 2;  // 0 (training) .. 3
    std::map<content::ContentId, std::uint32_t> inventory;
    std::vector<std::uint32_t> super_shield_reserves;  // oldest first
    std::uint32_t shield_recharge_ticks = 0;
    std::optional<content::ContentId> selected;
    std::vector<content::ContentId> completed;  // in order of first completion
    content::ContentId mission;                 // the next mission to fly
    ModPins mods;                               // active ones first, in load order
    ScriptStates script_state;
    ScriptGenerators script_rng;
    std::optional<LegacyProgress> legacy_progress;

    friend bool operator==(const Pilot&, const Pilot&) = default;

    // ---- Record and files ----

    // The starting pilot every new pilot is built from.
    static Pilot make_default();
    // A deep, independent copy.
    Pilot clone() const { return *this; }

    // The file form: pretty JSON, two-space indentation, no final newline.
    std::string to_json() const;
    // Reads the file form; checks the form only. Throws the reader's error.
    static Pilot from_json(std::string_view text);
    // Writes the file form through the atomic write. Does not validate.
    void save(const std::filesystem::path& path) const;

    // ---- Loading, validation, compatibility ----

    // Reads and parses the file, checks it tolerantly and reports how it
    // differs from the active content and mods.
    static PilotLoad inspect_load(const std::filesystem::path& path, const content::Registry& registry,
                                  const ModPins& active);
    // As inspect_load, for the bytes of a file.
    static PilotLoad inspect_text(std::string_view text, const content::Registry& registry, const ModPins& active);
    // As inspect_load, refusing any difference.
    static Pilot load(const std::filesystem::path& path, const content::Registry& registry, const ModPins& active);

    // The record's own consistency and limits; reads no content.
    void validate_tolerant() const;
    // The tolerant checks and no difference from the content and mods.
    void validate(const content::Registry& registry, const ModPins& active) const;
    SaveCompatibility compatibility_report(const content::Registry& registry, const ModPins& active) const;

    // Records the active mods (active pins first, then saved pins of mods
    // that are not active) and copies the runtime's per-script entries in,
    // keeping entries the runtime lacks.
    void merge_runtime_snapshot(const ModPins& active, const ScriptStates& states, const ScriptGenerators& generators);

    // ---- Supply room ----

    void buy(const content::ContentId& item, const content::Registry& registry);
    void sell(const content::ContentId& item, const content::Registry& registry);
    // Modules carried for the super shield, the inventory count otherwise.
    std::uint32_t item_count(const content::ContentId& item) const;

    // ---- Campaign ----

    // Advances past the won mission and validates against the pilot's own pins.
    void complete_mission(const content::Registry& registry);
    // Advances and checks tolerantly (a pilot loaded despite differences).
    void complete_mission_tolerant(const content::Registry& registry);
    // The advance alone.
    void advance_mission(const content::Registry& registry);
    // The fixed pilot of a replayed demo recording of sector index 0..2.
    static Pilot demo(std::uint32_t sector, const content::Registry& registry);

    // ---- The game's saves ----

    // Reads one of the game's pilot saves and returns the validated pilot.
    static Pilot import_legacy(const std::filesystem::path& path, const content::Registry& registry);
    // As import_legacy, for the bytes of a save.
    static Pilot import_legacy_bytes(std::span<const std::uint8_t> bytes, const content::Registry& registry);
};

}  // namespace persistence
