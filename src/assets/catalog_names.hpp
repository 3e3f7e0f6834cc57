#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/error.hpp"

// The one table of the catalog file names that the engine looks up by role.
// The game data is the player's own; every reader, the base content and the
// test fixtures take these names from here and nowhere else. Lookups go
// through assets::Catalog::id, which ignores ASCII case.
namespace assets::names {

// ---- Palette, levels, enemies, terrain --------------------------------------

inline constexpr std::string_view palette = "GAME.PAL";

inline constexpr std::size_t enemy_library_count = 4;
// Enemy library number n (1 to 4) at index n - 1.
inline constexpr std::array<std::string_view, enemy_library_count> enemy_libraries = {
    "ENEMY1.LIB", "ENEMY2.LIB", "ENEMY3.LIB", "ENEMY4.LIB"};

inline constexpr std::size_t sector_count = 3;
inline constexpr std::size_t wave_count = 9;
// Level file of sector s (1 to 3), wave w (1 to 9) at [s - 1][w - 1].
inline constexpr std::array<std::array<std::string_view, wave_count>, sector_count> level_files = {{
    {"S1W1.LVL", "S1W2.LVL", "S1W3.LVL", "S1W4.LVL", "S1W5.LVL", "S1W6.LVL", "S1W7.LVL", "S1W8.LVL", "S1W9.LVL"},
    {"S2W1.LVL", "S2W2.LVL", "S2W3.LVL", "S2W4.LVL", "S2W5.LVL", "S2W6.LVL", "S2W7.LVL", "S2W8.LVL", "S2W9.LVL"},
    {"S3W1.LVL", "S3W2.LVL", "S3W3.LVL", "S3W4.LVL", "S3W5.LVL", "S3W6.LVL", "S3W7.LVL", "S3W8.LVL", "S3W9.LVL"},
}};

inline constexpr std::size_t tileset_count = 4;
// Tileset t (1 to 4) at index t - 1. The marker entry's id directly precedes
// the tileset's 32 x 32 tile pictures; the record file holds 8 bytes per tile.
inline constexpr std::array<std::string_view, tileset_count> tile_markers = {
    "TILES1.MRK", "TILES2.MRK", "TILES3.MRK", "TILES4.MRK"};
inline constexpr std::array<std::string_view, tileset_count> tile_records = {
    "TILES1.REC", "TILES2.REC", "TILES3.REC", "TILES4.REC"};

// ---- Music and instruments ---------------------------------------------------

inline constexpr std::size_t flight_score_count = 8;
// In-flight score number n (1 to 8) at index n - 1.
inline constexpr std::array<std::string_view, flight_score_count> flight_scores = {
    "FLIGHT1.MUS", "FLIGHT2.MUS", "FLIGHT3.MUS", "FLIGHT4.MUS",
    "FLIGHT5.MUS", "FLIGHT6.MUS", "FLIGHT7.MUS", "FLIGHT8.MUS"};
inline constexpr std::string_view main_menu_score = "MENU.MUS";
inline constexpr std::string_view hangar_score = "HANGAR.MUS";
inline constexpr std::string_view intro_score = "INTRO.MUS";
inline constexpr std::string_view death_score = "DEATH.MUS";
inline constexpr std::string_view publisher_logo_score = "PUBLOGO.MUS";
inline constexpr std::string_view instrument_bank = "INSTRMNT.BNK";

// ---- Fonts and pictures by role ----------------------------------------------

inline constexpr std::string_view system_font = "SYSTEM.FNT";
inline constexpr std::string_view second_font = "SECOND.FNT";
// First of the seven banking pictures of each ship set.
inline constexpr std::string_view ship_pictures = "SHIP.PIC";
inline constexpr std::string_view alternate_ship_pictures = "SHIPALT.PIC";
inline constexpr std::string_view alternate_ship_flash_pictures = "SHIPFLSH.PIC";
inline constexpr std::string_view pickup_countdown_picture = "COUNTDWN.PIC";
inline constexpr std::size_t pilot_picture_count = 4;
inline constexpr std::array<std::string_view, pilot_picture_count> pilot_pictures = {
    "PILOT1.PIC", "PILOT2.PIC", "PILOT3.PIC", "PILOT4.PIC"};

// ---- Cinematics: first frame of each animation, logo pictures and palettes ----

inline constexpr std::string_view clip_chase = "CHASE.AGX";
inline constexpr std::string_view clip_side_view = "SIDE1.AGX";
inline constexpr std::string_view clip_pilot = "PILOT.AGX";
inline constexpr std::string_view clip_side_view_firing = "SIDE2.AGX";
inline constexpr std::string_view clip_explosion = "EXPLODE.AGX";
inline constexpr std::string_view clip_publisher_logo = "PUBLOGO.PIC";
inline constexpr std::string_view publisher_logo_palette = "PUBLOGO.PAL";
inline constexpr std::string_view clip_developer_logo = "DEVLOGO.PIC";
inline constexpr std::string_view developer_logo_palette = "DEVLOGO.PAL";
inline constexpr std::string_view clip_landing = "LANDING.AGX";
inline constexpr std::string_view clip_death_falling = "DEATH1.AGX";
inline constexpr std::string_view clip_death_after = "DEATH2.AGX";
inline constexpr std::string_view clip_base = "BASE.AGX";
inline constexpr std::size_t ending_count = 3;
// Ending number 0, 1 and any other number (the third).
inline constexpr std::array<std::string_view, ending_count> clip_endings = {
    "ENDING1.AGX", "ENDING2.AGX", "ENDING3.AGX"};

// ---- The built-in sound table's names, by row -----------------------------------
//
// Each row has a name of its own, even where rows share the sound data of
// another row at a different pitch, so that a lookup by name finds that row.
inline constexpr std::size_t sound_count = 36;
inline constexpr std::array<std::string_view, sound_count> sounds = {
    "SPARE1.SND",   "SPARE2.SND",   "SPARE3.SND",   "SPARE4.SND",   "SPARE5.SND",   "SPARE6.SND",
    "SPARE7.SND",   "SPARE8.SND",   "AIREXPL.SND",  "AIREXPL2.SND", "BONUS.SND",    "CRASH.SND",
    "DOOR.SND",     "FLYBY.SND",    "ENGRAB.SND",   "GRDEXPL.SND",  "GUN.SND",      "JET.SND",
    "LASER.SND",    "MISSILE.SND",  "MENU.SND",     "TURRET.SND",   "WARNING.SND",  "LOGOCUE.SND",
    "JETPILOT.SND", "JETEXPL.SND",  "INTROHIT.SND", "INTROGUN.SND", "ENSHOT.SND",   "ENLASER.SND",
    "ENMISSLE.SND", "ENPLASMA.SND", "SSHLDHIT.SND", "PLAYHIT.SND",  "NOFIRE.SND",   "PULSE.SND",
};

// Sound names by role (rows of the table above).
inline constexpr std::string_view sound_air_explosion = sounds[8];
inline constexpr std::string_view sound_air_explosion_2 = sounds[9];
inline constexpr std::string_view sound_bonus = sounds[10];
inline constexpr std::string_view sound_crash = sounds[11];
inline constexpr std::string_view sound_door = sounds[12];
inline constexpr std::string_view sound_fly_by = sounds[13];
inline constexpr std::string_view sound_energy_grab = sounds[14];
inline constexpr std::string_view sound_ground_explosion = sounds[15];
inline constexpr std::string_view sound_gun = sounds[16];
inline constexpr std::string_view sound_jet = sounds[17];
inline constexpr std::string_view sound_laser = sounds[18];
inline constexpr std::string_view sound_missile = sounds[19];
inline constexpr std::string_view sound_menu = sounds[20];
inline constexpr std::string_view sound_turret = sounds[21];
inline constexpr std::string_view sound_warning = sounds[22];
inline constexpr std::string_view sound_logo_cue = sounds[23];
inline constexpr std::string_view sound_jet_pilot_clip = sounds[24];
inline constexpr std::string_view sound_jet_explosion_clip = sounds[25];
inline constexpr std::string_view sound_intro_hit = sounds[26];
inline constexpr std::string_view sound_intro_gun = sounds[27];
inline constexpr std::string_view sound_enemy_shot = sounds[28];
inline constexpr std::string_view sound_enemy_laser = sounds[29];
inline constexpr std::string_view sound_enemy_missile = sounds[30];
inline constexpr std::string_view sound_enemy_plasma = sounds[31];
inline constexpr std::string_view sound_super_shield_hit = sounds[32];
inline constexpr std::string_view sound_player_hit = sounds[33];
inline constexpr std::string_view sound_cannot_fire = sounds[34];
inline constexpr std::string_view sound_pulse_cannon = sounds[35];

// ---- Checked lookups by number --------------------------------------------------

// Enemy library number 1 to 4.
constexpr std::string_view enemy_library(std::size_t number) {
    if (number < 1 || number > enemy_library_count) throw core::Error::format("no enemy library {}", number);
    return enemy_libraries[number - 1];
}

// Sector 1 to 3, wave 1 to 9.
constexpr std::string_view level_file(std::size_t sector, std::size_t wave) {
    if (sector < 1 || sector > sector_count || wave < 1 || wave > wave_count) {
        throw core::Error::format("no level file for sector {} wave {}", sector, wave);
    }
    return level_files[sector - 1][wave - 1];
}

// Tileset 1 to 4.
constexpr std::string_view tile_marker(std::size_t tileset) {
    if (tileset < 1 || tileset > tileset_count) throw core::Error::format("no tileset {}", tileset);
    return tile_markers[tileset - 1];
}

constexpr std::string_view tile_record_file(std::size_t tileset) {
    if (tileset < 1 || tileset > tileset_count) throw core::Error::format("no tileset {}", tileset);
    return tile_records[tileset - 1];
}

// Score number 1 to 8.
constexpr std::string_view flight_score(std::size_t number) {
    if (number < 1 || number > flight_score_count) throw core::Error::format("no flight score {}", number);
    return flight_scores[number - 1];
}

}  // namespace assets::names
