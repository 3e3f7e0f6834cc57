#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "content/content_id.hpp"
#include "modding/mod_pin.hpp"
#include "persistence/pilot.hpp"

// How a pilot differs from the content and mods that are active now, and a
// pilot file read together with that report.
namespace persistence {

// One difference, with a fixed message for the player.
struct SaveMismatch {
    struct MissingMod {
        modding::ModPin saved;
        friend bool operator==(const MissingMod&, const MissingMod&) = default;
    };
    struct ModChanged {
        modding::ModPin saved;
        modding::ModPin active;
        friend bool operator==(const ModChanged&, const ModChanged&) = default;
    };
    // The ids of the mods present on both sides, in each side's order.
    struct LoadOrder {
        std::vector<std::string> saved;
        std::vector<std::string> active;
        friend bool operator==(const LoadOrder&, const LoadOrder&) = default;
    };
    struct ItemUnavailable {
        content::ContentId item;
        friend bool operator==(const ItemUnavailable&, const ItemUnavailable&) = default;
    };
    struct QuantityOverCapacity {
        content::ContentId item;
        std::uint32_t saved = 0;
        std::uint32_t capacity = 0;
        friend bool operator==(const QuantityOverCapacity&, const QuantityOverCapacity&) = default;
    };
    struct ReserveOverCapacity {
        std::uint32_t saved = 0;
        std::uint32_t capacity = 0;
        friend bool operator==(const ReserveOverCapacity&, const ReserveOverCapacity&) = default;
    };
    struct SelectedUnavailable {
        content::ContentId item;
        friend bool operator==(const SelectedUnavailable&, const SelectedUnavailable&) = default;
    };
    struct MissionUnavailable {
        content::ContentId mission;
        friend bool operator==(const MissionUnavailable&, const MissionUnavailable&) = default;
    };
    struct CompletedUnavailable {
        content::ContentId mission;
        friend bool operator==(const CompletedUnavailable&, const CompletedUnavailable&) = default;
    };

    using Kind = std::variant<MissingMod, ModChanged, LoadOrder, ItemUnavailable, QuantityOverCapacity,
                              ReserveOverCapacity, SelectedUnavailable, MissionUnavailable, CompletedUnavailable>;
    Kind kind;

    std::string message() const;

    friend bool operator==(const SaveMismatch&, const SaveMismatch&) = default;
};

// Every difference, in the order the report finds them; empty when the
// pilot matches.
struct SaveCompatibility {
    std::vector<SaveMismatch> mismatches;

    bool empty() const { return mismatches.empty(); }
    std::vector<std::string> messages() const;
    // The messages joined by "; ".
    std::string joined() const;

    friend bool operator==(const SaveCompatibility&, const SaveCompatibility&) = default;
};

// A pilot file that passed the tolerant checks, with its differences.
struct PilotLoad {
    Pilot pilot;
    SaveCompatibility compatibility;

    // The player accepted the differences: the pilot alone.
    Pilot confirm_load() && { return std::move(pilot); }
};

}  // namespace persistence
