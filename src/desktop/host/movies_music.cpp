/*
 * Starts missions and movies and keeps the host's music in step with them. Host::start validates
 * the pilot and builds a fresh world from a copy of it. It then picks the mission's music, either
 * a mod track through the sound bank or a catalog score, and only after that commits the pilot,
 * script state, world and HUD counters and goes to flight. The wanted music lives in three fields,
 * mod_music, music_score and music_loops: start and music_with_loop write them, and
 * resume_desired_music replays whatever they name. start_original_intro plays the credits logos
 * and sets intro_pending, so finish_movie chains into the introduction before it goes to
 * movie_return.
 */
#include "assets/catalog_names.hpp"
#include "desktop/host/host.hpp"
#include "hd/disk_cache.hpp"
#include "hd/manifest.hpp"

namespace desktop {

namespace {

// Runs the mixer call inside with_mixer; with no audio device the score is dropped, and the music
// fields the caller already set stay as they are.
void play_score(Host& host, audio::MusScore score, bool looping, bool fade_in) {
    if (!host.audio) return;
    host.audio->with_mixer([&](audio::Mixer& mixer) { mixer.play_with_fade(std::move(score), looping, fade_in); });
}

// The first opening logo's score is the only one that starts at full volume.
bool fades_in(const Host& host, std::uint32_t id) {
    // If the catalog has no logo score, catalog.id throws and every score fades in.
    try {
        return id != host.catalog.id(assets::names::publisher_logo_score);
    } catch (const core::Error&) {
        return true;
    }
}

}  // namespace

// The block check, pilot validation, mission lookup, world creation and the mod track lookup all
// run before the host's pilot, world or screen change, so a throw from any of them leaves the
// hangar state as it was.
void Host::start(content::ContentId mission) {
    if (blocked_reason) {
        throw core::Error::format(
            "{}. Restore matching mods, load a compatible pilot, or choose New pilot to create a separate pilot.",
            *blocked_reason);
    }
    const content::Registry& registry = active_mods.registry;
    // The tolerant path gets neither the registry nor the mod pins, so neither is checked against
    // the pilot.
    if (tolerant_load) {
        pilot.validate_tolerant();
    } else {
        pilot.validate(registry, active_mods.pins);
    }
    const auto found = registry.missions.find(mission);
    if (found == registry.missions.end()) {
        throw core::Error::format(
            "Saved mission {} is unavailable. Choose Select mission in the hangar, or enable its mod.", mission.str());
    }
    const content::MissionDef& definition = found->second;
    // The mission and difficulty go on a copy, so the stored pilot changes only once the world has
    // been created.
    persistence::Pilot flying = pilot;
    flying.mission = mission;
    flying.difficulty = config.difficulty;
    simulation::World fresh = simulation::World::create(mission, flying, registry);

    if (definition.music_track) {
        const auto track = registry.music.find(*definition.music_track);
        if (track == registry.music.end()) throw core::Error("mission music track is unavailable");
        const bool looping = track->second.looping;
        // A new mission with the same track and loop setting lets the track play on; only another
        // track, or the same one with another loop setting, restarts it.
        if (mod_music != definition.music_track || music_loops != looping) {
            audio::MusScore score = sound_bank.mod_music(registry, *definition.music_track);
            mod_music = definition.music_track;
            // Only one of mod_music and music_score is set at a time; each music branch clears the
            // other one.
            music_score.reset();
            music_loops = looping;
            play_score(*this, std::move(score), looping, true);
        }
    } else if (definition.music) {
        music_score = definition.music;
        mod_music.reset();
        music_loops = true;
        try {
            play_score(*this, audio::MusScore::decode(catalog.read(*definition.music)), true, true);
        } catch (const core::Error&) {
            // The music that plays goes on.
        }
    }

    pilot = std::move(flying);
    // The scripts resume from the pilot's saved states and generators, taken after the pilot has
    // been replaced by the flying copy.
    active_mods.scripts.set_states(pilot.script_state);
    active_mods.scripts.set_generators(pilot.script_rng);
    world = std::move(fresh);
    // The HUD followers start from the new world's tick and shield, and the accumulator starts at
    // zero, so nothing carries over from an earlier flight.
    hud_tick = world->tick;
    hud_shield = world->player.shield;
    hud_warning = 0;
    hud_sweep = 0;
    hud_blink = true;
    tick_accumulator = 0;
    go(Screen::Flight);
}

// If Cinematic::load throws, nothing else has changed yet. Clearing intro_pending keeps this movie
// from chaining into the introduction. Only intro and death movies change the music; other kinds
// keep what plays.
void Host::show_movie(cinematics::CinematicKind kind, std::uint8_t index, Screen next) {
    cinematic = cinematics::Cinematic::load(catalog, kind, index);
    intro_pending = false;
    movie_return = next;
    if (kind == cinematics::CinematicKind::Intro) music_with_loop(assets::names::intro_score, true);
    if (kind == cinematics::CinematicKind::Death) music_with_loop(assets::names::death_score, true);
    go(Screen::Movie);
}

// Each voice tagged for the movie is stopped so that its speech does not run on over the next
// screen.
void Host::finish_movie() {
    if (audio) {
        for (const std::uint32_t tag : movie_voice_tags) {
            audio->with_mixer([&](audio::Mixer& mixer) { mixer.stop_tagged(tag); });
        }
    }
    cinematic.reset();
    // Set only after the credits logos loaded. The introduction plays next, and movie_return still
    // holds the screen that start_original_intro was given.
    if (intro_pending) {
        intro_pending = false;
        try {
            cinematic = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Intro);
            music_with_loop(assets::names::intro_score, true);
            go(Screen::Movie);
            return;
        } catch (const core::Error&) {
            // Without the introduction the logos lead straight on.
        }
    }
    go(movie_return);
    // Only the title and confirm-load screens switch to the main-menu score; any other screen
    // keeps the music that is playing.
    if (screen == Screen::Title || screen == Screen::ConfirmLoad) music_with_loop(assets::names::main_menu_score, true);
}

// The introduction's music waits until finish_movie chains into it. If the credits fail to load,
// the introduction loads at once, and a failure of that load reaches the caller.
void Host::start_original_intro(Screen next) {
    try {
        cinematic = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Credits);
        movie_return = next;
        go(Screen::Movie);
        intro_pending = true;
        return;
    } catch (const core::Error&) {
        // The logos are missing: the introduction plays at once.
    }
    cinematic = cinematics::Cinematic::load(catalog, cinematics::CinematicKind::Intro);
    movie_return = next;
    music_with_loop(assets::names::intro_score, true);
    go(Screen::Movie);
}

// Example: asking for the main-menu score twice with looping true returns early on the second
// call, so the song is not restarted. An unknown name clears music_score and returns without
// touching the mixer, so whatever was playing goes on.
void Host::music_with_loop(std::string_view name, bool looping) {
    std::optional<std::uint32_t> id;
    try {
        id = catalog.id(name);
    } catch (const core::Error&) {
    }
    // Compares the optionals, so a score already wanted under the same loop setting, with no mod
    // track set, is not restarted.
    if (id && music_score == id && music_loops == looping && !mod_music) return;
    mod_music.reset();
    music_score = id;
    music_loops = looping;
    if (!id) return;
    std::optional<audio::MusScore> score;
    try {
        score = audio::MusScore::decode(catalog.read(*id));
    } catch (const core::Error&) {
        return;
    }
    play_score(*this, std::move(*score), looping, fades_in(*this, *id));
}

// Replays from the start whatever the fields name; mod tracks always fade in. Unlike the other
// music paths, read, decode and mod-track errors reach the caller here.
void Host::resume_desired_music() {
    std::optional<audio::MusScore> score;
    bool fade_in = true;
    if (mod_music) {
        score = sound_bank.mod_music(active_mods.registry, *mod_music);
    } else if (music_score) {
        score = audio::MusScore::decode(catalog.read(*music_score));
        fade_in = fades_in(*this, *music_score);
    } else {
        return;
    }
    play_score(*this, std::move(*score), music_loops, fade_in);
}

// Without a device the cue is not even looked up. Lookup and load failures go to the status line
// instead of being thrown.
void Host::play_ui_sound(std::string_view name) {
    if (!audio) return;
    try {
        const simulation::SoundEvent request = sound::ui_event(name);
        audio::DigitalSample sample = sound_bank.original(catalog, request.asset);
        audio->with_mixer([&](audio::Mixer& mixer) {
            mixer.sample_inner(std::move(sample), request.pan, request.pitch, request.volume, request.priority,
                               std::nullopt);
        });
    } catch (const core::Error& error) {
        status = std::string("Audio cue unavailable: ") + error.what();
    }
}

// Loads at most once per host, and only in HD mode. hd_loaded is set after the load, so a throwing
// load is tried again at the next call. Turning hd_mode off later keeps what was loaded.
void Host::ensure_hd() {
    if (!config.hd_mode || hd_loaded) return;
    hd = hd::HdAssets::load_lazy(catalog.root() / hd::pack_folder_name, catalog,
                                 paths.cache / hd::disk_cache_folder_name);
    hd_loaded = true;
}

}  // namespace desktop
