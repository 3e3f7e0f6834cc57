#pragma once

// The JSON field lists of the pilot record: the pilot file's fifteen keys in
// file order, which must be present, and (through the member types) which
// take null.
#include <string_view>
#include <tuple>

#include "content/record_json.hpp"
#include "core/json_codec.hpp"
#include "modding/mod_pin.hpp"
#include "persistence/pilot.hpp"
#include "simulation/rng_map.hpp"

template <>
struct core::json::Record<persistence::LegacyProgress> {
    using P = persistence::LegacyProgress;
    static constexpr std::string_view name = "LegacyProgress";
    static constexpr auto fields = std::tuple{
        required("portrait", &P::portrait),
        required("sector", &P::sector),
        required("waves", &P::waves),
        required("difficulties", &P::difficulties),
        required("training", &P::training),
        required("training_completed", &P::training_completed),
    };
};

// Only the object form reads: the program never writes a pilot as an array.
template <>
struct core::json::Record<persistence::Pilot> {
    using P = persistence::Pilot;
    static constexpr std::string_view name = "Pilot";
    static constexpr bool object_only = true;
    static constexpr auto fields = std::tuple{
        required("version", &P::version),
        required("name", &P::name),
        required("callsign", &P::callsign),
        required("credits", &P::credits),
        required("difficulty", &P::difficulty),
        required("inventory", &P::inventory),
        defaulted("super_shield_reserves", &P::super_shield_reserves),
        defaulted("shield_recharge_ticks", &P::shield_recharge_ticks),
        defaulted("selected", &P::selected),
        required("completed", &P::completed),
        required("mission", &P::mission),
        required("mods", &P::mods),
        required("script_state", &P::script_state),
        defaulted("script_rng", &P::script_rng),
        defaulted("legacy_progress", &P::legacy_progress),
    };
};
