/*
 * Builds the desktop host at start-up and readies its first screen, audio and music. Host::create
 * moves the start arguments in, loads settings, discovers and activates mods, picks the first
 * pilot, builds shade tables from the palette, decodes the fonts and chooses the starting screen.
 * Most failures along the way are written to host.status rather than thrown, so start-up goes on
 * with defaults. The order matters: the pilot is loaded against the active mods' registry and
 * pins, and the shade maps need the catalog palette. begin_first_screen, connect_audio and
 * start_music are separate steps that each take the created host.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "assets/catalog_names.hpp"
#include "core/file_context.hpp"
#include "core/parse_int.hpp"
#include "core/text.hpp"
#include "desktop/host/shell.hpp"

namespace desktop {

namespace {

constexpr std::string_view sprite_cache_folder = "sprites";
constexpr std::uint32_t default_capture_seconds = 15;

// Uses the error_code overload, so a filesystem error such as a denied directory reports false
// instead of throwing.
bool file_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Errors from the catalog lookup or the decode propagate to the caller.
render::BitmapFont font_named(const assets::Catalog& catalog, std::string_view name) {
    return render::BitmapFont::decode(catalog.named(name));
}

// Step 5: the pilot of slot 0, an imported game save, or the default pilot.
void first_pilot(Host& host) {
    // The default pilot is set first, so every path that fails or finds nothing still leaves a
    // usable pilot.
    const std::filesystem::path slot_file = host.paths.save_path(0);
    host.pilot = persistence::Pilot::make_default();
    if (file_exists(slot_file)) {
        try {
            persistence::PilotLoad load =
                persistence::Pilot::inspect_load(slot_file, host.active_mods.registry, host.active_mods.pins);
            // On a mod mismatch the pilot stays the default; the inspected load waits in
            // pending_load for slot 0, returning to Title, and create then opens ConfirmLoad.
            if (load.compatibility.mismatches.empty()) {
                host.pilot = std::move(load.pilot);
            } else {
                host.status = "Saved pilot uses different mods. Review before loading";
                host.blocked_reason = host.status;
                host.pending_load = PendingPilotLoad{std::move(load), 0, Screen::Title};
            }
        } catch (const core::Error& error) {
            host.status = fmt::format("Saved pilot unavailable: {}", error.what());
            host.blocked_reason = host.status;
        }
        // When slot 0 exists, the legacy save is never tried, even if reading slot 0 failed.
        return;
    }
    const std::filesystem::path legacy_save = host.paths.legacy / "CHAR0000.FIL";
    if (!file_exists(legacy_save)) return;
    try {
        host.pilot = persistence::Pilot::import_legacy(legacy_save, host.active_mods.registry);
    } catch (const core::Error& error) {
        // A failed import leaves the default pilot and, unlike a slot 0 failure, sets no
        // blocked_reason.
        host.status = fmt::format("Legacy import failed: {}", error.what());
    }
}

}  // namespace

// For each of the 256 entries, every channel is moved by step and the nearest palette entry by
// summed absolute difference is chosen. Palette bytes are shifted right by 2 to a 0..63 range,
// which the clamp keeps. Example: an entry of (40, 20, 10) with step -9 targets (31, 11, 1), and
// the entry with the least |dr| + |dg| + |db| from it wins. The palette must hold at least 768
// bytes.
render::ShadeTable shade_map(const assets::Palette& palette, std::int32_t step) {
    std::array<std::array<std::int32_t, 3>, 256> colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t c = 0; c < 3; ++c) colours[i][c] = palette[3 * i + c] >> 2;
    }
    render::ShadeTable table{};
    for (std::size_t i = 0; i < 256; ++i) {
        std::array<std::int32_t, 3> target{};
        for (std::size_t c = 0; c < 3; ++c) target[c] = std::clamp(colours[i][c] + step, 0, 63);
        // Starting at the largest value means the first candidate is always taken.
        std::int32_t best = std::numeric_limits<std::int32_t>::max();
        for (std::size_t j = 0; j < 256; ++j) {
            const std::int32_t distance = std::abs(colours[j][0] - target[0]) + std::abs(colours[j][1] - target[1]) +
                                          std::abs(colours[j][2] - target[2]);
            // Deliberate: on equal distances the later (higher) index wins.
            if (distance <= best) {
                best = distance;
                table[i] = static_cast<std::uint8_t>(j);
            }
        }
    }
    return table;
}

Host Host::create(StartArguments arguments) {
    Host host;
    host.catalog = std::move(arguments.catalog);
    host.base_registry = std::move(arguments.base_registry);
    host.paths = std::move(arguments.paths);
    host.mods_dir = std::move(arguments.mods_dir);
    host.preview = arguments.smoke;

    // A settings file that does not parse, or holds values out of bounds, is
    // named to the player; its read errors name it already.
    host.config = core::with_path(persistence::Config::source(host.paths),
                                  [&] { return persistence::Config::load(host.paths); });
    host.discovery = modding::discover(host.mods_dir);
    try {
        host.active_mods =
            modding::ActiveMods::build(host.base_registry, host.discovery, host.config.enabled_mods, host.catalog);
    } catch (const core::Error& error) {
        host.status = fmt::format("Mod load failed: {}", error.what());
        // Retries with no mods enabled; if this build also fails, the error leaves create.
        host.active_mods = modding::ActiveMods::build(host.base_registry, host.discovery, {}, host.catalog);
    }

    first_pilot(host);
    // Only a pilot not read from slot 0 (the default or a legacy import) is pinned to the mods now
    // active.
    if (!file_exists(host.paths.save_path(0))) host.pilot.mods = host.active_mods.pins;
    // The pilot's saved script state and generators are handed to the active mod scripts.
    host.active_mods.scripts.set_states(host.pilot.script_state);
    host.active_mods.scripts.set_generators(host.pilot.script_rng);

    host.ensure_hd();

    host.palette = host.catalog.palette();
    host.darken_9 = shade_map(host.palette, -9);
    host.darken_6 = shade_map(host.palette, -6);
    host.brighten_9 = shade_map(host.palette, 9);
    // Eight brightening tables, from +16 at index 0 down to +2.
    constexpr std::array<std::int32_t, 8> ramp_steps = {16, 14, 12, 10, 8, 6, 4, 2};
    for (std::size_t i = 0; i < ramp_steps.size(); ++i) host.brighten_ramp[i] = shade_map(host.palette, ramp_steps[i]);

    host.font = font_named(host.catalog, assets::names::system_font);
    // When the second font cannot be read, the title font falls back to the system font's bytes.
    std::vector<std::uint8_t> second;
    try {
        second = host.catalog.named(assets::names::second_font);
    } catch (const core::Error&) {
        second = host.catalog.named(assets::names::system_font);
    }
    host.title_font = render::BitmapFont::decode(second);

    host.sprite_cache = render::SpriteCache(host.paths.cache / sprite_cache_folder);
    // mod_order starts as the configured list, even when the fallback build ran with no mods.
    host.mod_order = host.config.enabled_mods;
    // pending_load is only set by first_pilot on a mod mismatch.
    host.screen = host.pending_load ? Screen::ConfirmLoad : Screen::Title;
    return host;
}

// A preview mission starts first, with a pilot created in smoke mode; a preview cinematic then
// plays and returns to Title. The original intro plays only when neither preview is given and
// smoke is off, and its failure only sets the status.
void begin_first_screen(Host& host, const std::optional<content::ContentId>& preview_mission,
                        const std::optional<PreviewCinematic>& preview_cinematic, bool smoke) {
    if (preview_mission) {
        if (smoke) host.create_pilot("Pilot", "MORVAY", 0);
        host.start(*preview_mission);
    }
    if (preview_cinematic) {
        host.show_movie(preview_cinematic->kind, preview_cinematic->ending, Screen::Title);
    } else if (!preview_mission && !smoke) {
        try {
            host.start_original_intro(host.screen);
        } catch (const core::Error& error) {
            host.status = fmt::format("Original intro unavailable: {}", error.what());
        }
    }
}

// Absent or non-UTF-8 input gives 15 seconds; errors from parse_int on other text are not caught
// here.
std::uint32_t capture_seconds(const std::optional<std::string>& value) {
    // A value that is not UTF-8 is not a number anyone typed: it counts as
    // absent, like an unset variable.
    if (!value || !core::is_utf8(*value)) return default_capture_seconds;
    return core::parse_int<std::uint32_t>(*value);
}

// A failed sound preload is recorded but the device is still configured. The mixer takes its
// channel count and volumes from the settings, capture starts only when a length is given, and
// ownership of the device then moves to the host.
void connect_audio(Host& host, std::unique_ptr<AudioDevice> device, std::optional<std::uint32_t> capture) {
    try {
        host.sound_bank.preload_originals(host.catalog);
    } catch (const core::Error& error) {
        host.status = fmt::format("Original sound cache unavailable: {}", error.what());
    }
    device->with_mixer([&](audio::Mixer& mixer) {
        mixer.set_fx_channels(host.config.fx_channels);
        mixer.music_volume = host.config.music_volume;
        mixer.fx_volume = host.config.fx_volume;
        if (capture) mixer.start_capture(*capture);
    });
    host.audio = std::move(device);
}

// A current score or mod music resumes; otherwise the main menu score loops, but only while no
// cinematic is playing.
void start_music(Host& host) {
    if (host.music_score || host.mod_music) {
        try {
            host.resume_desired_music();
        } catch (const core::Error& error) {
            host.status = fmt::format("Music unavailable: {}", error.what());
        }
    } else if (!host.cinematic) {
        host.music_with_loop(assets::names::main_menu_score, true);
    }
}

}  // namespace desktop
