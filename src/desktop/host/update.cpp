/*
 * Advances the host by one frame of elapsed time, according to the current screen. On the movie
 * screen it drives the cinematic and forwards its music, sample and stop requests to the mixer. On
 * the flight screen it turns elapsed time into whole simulation ticks, steps the world for each
 * one, then follows the HUD's blink, warning and detector sweep state and plays that tick's
 * sounds. When the outcome changes it saves the pilot on success and moves on to a cinematic or
 * the report. Other screens are not updated, and sound failures only set host.status.
 */
#include "assets/catalog_names.hpp"
#include "core/parse_int.hpp"
#include "desktop/flight/detector.hpp"
#include "desktop/host/host.hpp"

namespace desktop {

namespace {

// Each tick uses 3,000,000,000 / 70 units of elapsed time; 128-bit arithmetic keeps elapsed * 70
// from overflowing for any 64-bit elapsed.
constexpr unsigned __int128 ticks_numerator = 70;
constexpr unsigned __int128 tick_denominator = 3000000000;
// A shield at or below this counts as low for the warning blink and sound.
constexpr std::int32_t low_shield = 10;
// While the shield is low, the blink flips every eighth tick.
constexpr std::uint64_t blink_period = 8;
// The detector sweep wraps after 50 positions.
constexpr std::uint8_t sweep_positions = 50;

// Callers check host.audio first; the tag lets a later stop request find the sample.
void play_sample(Host& host, audio::DigitalSample sample, const simulation::SoundEvent& event,
                 std::optional<std::uint32_t> tag) {
    host.audio->with_mixer([&](audio::Mixer& mixer) {
        mixer.sample_inner(std::move(sample), event.pan, event.pitch, event.volume, event.priority, tag);
    });
}

// Throws when no cinematic is active. Music requests apply even without an audio device, but
// samples and stops need one. A failing sample only sets the status, and the remaining events
// still play. Samples are tagged with their asset id, which a Stop event's tag names.
void movie_update(Host& host, std::uint64_t elapsed) {
    if (!host.cinematic) throw core::Error("missing active cinematic");
    host.cinematic->advance(elapsed);
    const auto music = host.cinematic->take_music();
    const auto events = host.cinematic->take_audio_events();
    for (const auto& request : music) host.music_with_loop(request.name, request.looping);
    if (host.audio) {
        for (const auto& event : events) {
            if (const auto* play = std::get_if<cinematics::CinematicAudioEvent::Play>(&event.value)) {
                try {
                    play_sample(host, host.sound_bank.original(host.catalog, play->sound.asset), play->sound,
                                play->sound.asset);
                } catch (const core::Error& error) {
                    host.status = fmt::format("Cinematic sound unavailable: {}", error.what());
                }
            } else {
                const std::uint32_t tag = std::get<cinematics::CinematicAudioEvent::Stop>(event.value).tag;
                host.audio->with_mixer([&](audio::Mixer& mixer) { mixer.stop_tagged(tag); });
            }
        }
    }
    // The movie is finished only after this frame's events have been handled.
    if (host.cinematic && host.cinematic->done()) host.finish_movie();
}

}  // namespace

// Tracks the HUD per world tick. A tick lower than the last one means a fresh world, so all HUD
// state resets. With a low shield, the blink flips on ticks that are multiples of 8, and each flip
// back on uses up one warning. A shield drop while low and without super shield rearms two
// warnings; for example, 8 falling to 6 sets hud_warning to 2. The detector sweep advances one
// step per call only while the detector is owned and gives no positive reading.
void follow_hud(Host& host, const simulation::World& world) {
    const std::uint64_t tick = world.tick;
    const std::int32_t shield = world.player.shield;
    if (tick < host.hud_tick) {
        host.hud_tick = tick;
        host.hud_shield = shield;
        host.hud_warning = 0;
        host.hud_sweep = 0;
        host.hud_blink = true;
        return;
    }
    if (shield <= low_shield) {
        if (tick % blink_period == 0) {
            host.hud_blink = !host.hud_blink;
            if (host.hud_blink && host.hud_warning > 0) --host.hud_warning;
        }
        if (shield < host.hud_shield && world.player.super_shield <= 0) host.hud_warning = 2;
    }
    const auto detector = world.player.inventory.find(content::ContentId::make("base:detect"));
    if (detector != world.player.inventory.end() && detector->second > 0) {
        const auto reading = flight::detector_reading(host.active_mods.registry, world);
        if (!reading || *reading <= 0) host.hud_sweep = static_cast<std::uint8_t>((host.hud_sweep + 1) % sweep_positions);
    }
    host.hud_shield = shield;
    host.hud_tick = tick;
}

namespace {

// Does nothing without an audio device. Each sound is tried on its own, so one failure sets the
// status and the rest still play.
void tick_sounds(Host& host, const simulation::World& world) {
    if (!host.audio) return;
    for (const auto& event : world.sound_events) {
        try {
            play_sample(host, host.sound_bank.original(host.catalog, event.asset), event, std::nullopt);
        } catch (const core::Error& error) {
            host.status = fmt::format("Mission sound unavailable: {}", error.what());
        }
    }
    // The warning sounds on every tick while the shield is low and the blink is on, but not once
    // an end timer is running.
    if (world.player.shield <= low_shield && host.hud_blink && world.end_timer.value_or(0) == 0) {
        const simulation::SoundEvent warning = sound::ui_event(assets::names::sound_warning);
        try {
            play_sample(host, host.sound_bank.original(host.catalog, warning.asset), warning, std::nullopt);
        } catch (const core::Error& error) {
            host.status = fmt::format("Shield warning unavailable: {}", error.what());
        }
    }
    for (const auto& id : world.mod_sounds) {
        try {
            audio::DigitalSample sample = host.sound_bank.mod_sample(host.active_mods.registry, id);
            const auto definition = host.active_mods.registry.sounds.find(id);
            // The sample is fetched first; an id missing from the registry's sounds is then
            // reported like a failed sample.
            if (definition == host.active_mods.registry.sounds.end()) throw core::Error("unknown sound");
            const simulation::SoundEvent event{0, definition->second.pan, definition->second.pitch,
                                               definition->second.volume,
                                               static_cast<std::int32_t>(definition->second.priority)};
            play_sample(host, std::move(sample), event, std::nullopt);
        } catch (const core::Error& error) {
            host.status = fmt::format("Mod sound unavailable: {}", error.what());
        }
    }
}

// The ending movie's index: the sector number of a "base:sector_" id less one.
std::uint8_t ending_index(std::string_view mission) {
    constexpr std::string_view prefix = "base:sector_";
    if (!mission.starts_with(prefix)) return 0;
    std::string_view number = mission.substr(prefix.size());
    number = number.substr(0, number.find('_'));
    const auto parsed = core::try_parse_int<std::uint8_t>(number);
    const auto* value = std::get_if<std::uint8_t>(&parsed);
    if (value == nullptr || *value == 0) return 0;
    return static_cast<std::uint8_t>(*value - 1);
}

// Requires an active world. On completion, the flown pilot takes the mission's rewards, strict or
// tolerant as the load was, replaces the host pilot, and passes its difficulty to the settings,
// which are saved unless in preview. A wave 9 finish plays the ending for its sector and other
// finishes play the landing. A loss plays the death movie and leaves the pilot unchanged. Missions
// outside "base:" skip the movie, and a movie that fails appends to the status and goes straight
// to the report.
void mission_end(Host& host) {
    const simulation::World& world = *host.world;
    const std::string mission = world.mission.str();
    cinematics::CinematicKind movie = cinematics::CinematicKind::Death;
    std::uint8_t index = 0;
    if (world.outcome == simulation::Outcome::Complete) {
        persistence::Pilot flown = world.pilot(host.pilot);
        if (host.tolerant_load) {
            flown.complete_mission_tolerant(host.active_mods.registry);
        } else {
            flown.complete_mission(host.active_mods.registry);
        }
        host.edit_pilot([&](persistence::Pilot& pilot) { pilot = flown; });
        host.config.difficulty = host.pilot.difficulty;
        host.status = "Mission complete - pilot saved";
        if (!host.preview) {
            try {
                host.config.save(host.paths);
            } catch (const core::Error& error) {
                host.status = fmt::format("Pilot saved; settings save failed: {}", error.what());
            }
        }
        if (mission.ends_with("_wave_9")) {
            movie = cinematics::CinematicKind::Ending;
            index = ending_index(mission);
        } else {
            movie = cinematics::CinematicKind::Landing;
        }
    } else {
        host.status = "Ship lost - previous hangar save retained";
    }
    if (!mission.starts_with("base:")) {
        host.go(Screen::Report);
        return;
    }
    try {
        host.show_movie(movie, index, Screen::Report);
    } catch (const core::Error& error) {
        host.status += fmt::format("; cinematic unavailable: {}", error.what());
        host.go(Screen::Report);
    }
}

// Cycle and bomb presses are latched so that a press in a frame too short for a tick still reaches
// the next tick. The accumulator keeps the remainder; example: with an empty accumulator, elapsed
// 100,000,000 adds 7,000,000,000, runs 2 ticks and keeps 1,000,000,000.
void flight_update(Host& host, simulation::Input& input, std::uint64_t elapsed) {
    host.cycle_latched = host.cycle_latched || input.cycle;
    host.bomb_latched = host.bomb_latched || input.bomb;
    input.cycle = host.cycle_latched;
    input.bomb = host.bomb_latched;
    host.tick_accumulator += static_cast<unsigned __int128>(elapsed) * ticks_numerator;
    const unsigned __int128 ticks = host.tick_accumulator / tick_denominator;
    host.tick_accumulator %= tick_denominator;
    for (unsigned __int128 n = 0; n < ticks; ++n) {
        if (!host.world) throw core::Error("missing active mission");
        simulation::World& world = *host.world;
        const bool delivered_cycle = input.cycle;
        const bool delivered_bomb = input.bomb;
        world.step(input, host.active_mods.registry, host.active_mods.scripts);
        // The press has been seen: the next one is a new press for the world.
        if (delivered_cycle) world.cycle_held = false;
        if (delivered_bomb) world.bomb_held = false;
        // The HUD follows only a tick the world actually advanced to.
        if (world.tick != host.hud_tick) follow_hud(host, world);
        // Clearing the input and the latches delivers each press to one tick only.
        input.cycle = false;
        input.bomb = false;
        host.cycle_latched = false;
        host.bomb_latched = false;
        tick_sounds(host, world);
        // Once the mission ends, the remaining ticks of this frame are dropped.
        if (world.outcome != simulation::Outcome::Playing) {
            mission_end(host);
            return;
        }
    }
}

}  // namespace

// Only the movie and flight screens advance with time.
void Host::update(simulation::Input& input, std::uint64_t elapsed) {
    if (screen == Screen::Movie) {
        movie_update(*this, elapsed);
    } else if (screen == Screen::Flight) {
        flight_update(*this, input, elapsed);
    }
}

}  // namespace desktop
