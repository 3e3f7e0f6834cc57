/*
 * Tests Config::import_ini and Config::from_ini, which read a setup file into a Config, and
 * Config::migrate_default_bindings. Each line-rule case lists only its changes from a default
 * Config, applied through a lambda before the comparison. The scan-code test builds the expected
 * key name for every code from ranges, then checks codes inside and around those ranges. The
 * migration cases show when the game's keys for special, cycle and bomb are replaced by the
 * engine's, and that a second run changes nothing more.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/read_file.hpp"
#include "persistence/config.hpp"
#include "config_print.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

namespace fs = std::filesystem;
using persistence::Config;
using Bindings = std::map<std::string, std::string>;

TEST(SetupIni, MissingFileGivesTheDefaultsAndEmptyFileTheMigratedGameKeys) {
    const synthetic::TempDir dir;
    // A missing file is not an error.
    EXPECT_EQ(Config::import_ini(dir.path() / "SETUP.INI"), Config::make_default());

    synthetic::write_file(dir.path() / "SETUP.INI", {});
    // An empty file gives the same Config as a missing one.
    EXPECT_EQ(Config::import_ini(dir.path() / "SETUP.INI"), Config::make_default());

    const std::string bad = "[video]\nupscaler = 2 \xFF\n";
    synthetic::write_file(dir.path() / "bad.ini",
                             std::span(reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()));
    // Invalid UTF-8 fails with its position. Reading a directory fails with the path and the
    // system's EISDIR reason.
    EXPECT_EQ(failure_of([&] { Config::import_ini(dir.path() / "bad.ini"); }),
              "invalid utf-8 sequence of 1 bytes from index 21");
    EXPECT_EQ(failure_of([&] { Config::import_ini(dir.path()); }),
              dir.path().string() + ": " + core::system_message(EISDIR));
}

TEST(SetupIni, LineRules) {
    struct Case {
        std::string_view text;
        std::function<void(Config&)> expect;  // changes from the defaults
    };
    // These are the game's keys for special, cycle and bomb. Setting only changesp or megafire
    // keeps them instead of the engine's.
    const auto game_keys = [](Config& c) {
        c.bindings["special"] = "Left Alt";
        c.bindings["cycle"] = "Space";
        c.bindings["bomb"] = "Right Shift";
    };
    const Case cases[] = {
        {"[keyboard]\nfire = 57", [](Config& c) { c.bindings["fire"] = "Space"; }},
        {"[keyboard]\nfire = 0", [](Config& c) { c.bindings["fire"] = "unbound"; }},
        {"[keyboard]\nfire = abc", [](Config& c) { c.bindings["fire"] = "unbound"; }},
        {"[keyboard]\nfire = 13", [](Config&) {}},
        {"[KeyBoard]\nFIRE=44", [](Config& c) { c.bindings["fire"] = "Z";
                                       c.bindings["special"] = "X"; }},
        {"[keyboard]\nmoveup=44\nmovedn=45\nmoveleft=46\nmoveright=47\nfire=18",
         [](Config& c) {
             c.bindings = {{"up", "Z"}, {"down", "X"}, {"left", "C"}, {"right", "V"}, {"fire", "E"},
                           {"special", "F"}, {"cycle", "Left Alt"}, {"bomb", "Space"}};
         }},
        {"[keyboard]\nchangesp = 42",
         [&](Config& c) {
             game_keys(c);
             c.bindings["cycle"] = "Left Shift";
         }},
        {"[keyboard]\nmegafire = 48", [&](Config& c) { game_keys(c);
                                                    c.bindings["bomb"] = "B"; }},
        {"[keyboard]\nfiresp = 44\nchangesp = 56\nmegafire = 57",
         [](Config& c) { c.bindings["special"] = "Z";
             c.bindings["cycle"] = "Left Alt"; }},
        {"[video]\nupscaler = 5", [](Config& c) { c.scale = 1; }},
        {"[video]\nupscaler = 3", [](Config& c) { c.scale = 3; }},
        {"[video]\nupscaler = 0", [](Config& c) { c.scale = 1; }},
        {"[video]\nupscaler = 3\nupscaler = 2", [](Config& c) { c.scale = 2; }},
        {"[video]\nupscaler = +3", [](Config& c) { c.scale = 3; }},
        {"[video]\nupscaler = 3x", [](Config& c) { c.scale = 1; }},
        {"[video]\nupscaler = 4294967299", [](Config& c) { c.scale = 1; }},
        {"[video]\nupscaler = =3", [](Config& c) { c.scale = 1; }},
        {"[video]\nscanlines=1\nfullscreen=-1\nborderless=7\naspect_ratio_correct=0",
         [](Config& c) { c.scanlines = c.fullscreen = c.borderless = true;
             c.aspect_correct = false; }},
        {"[music]\nvolume = 200", [](Config& c) { c.music_volume = 127; }},
        {"[music]\nvolume = -5", [](Config& c) { c.music_volume = 0; }},
        {"[soundfx]\nvolume = 60\nchannels = 0", [](Config& c) { c.fx_volume = 60;
                                                                    c.fx_channels = 1; }},
        {"[soundfx]\nchannels = 12", [](Config& c) { c.fx_channels = 8; }},
        {"[setup]\ncontrol = 1", [](Config& c) { c.control = "mouse"; }},
        {"[setup]\ncontrol = 2", [](Config& c) { c.control = "controller"; }},
        {"[setup]\ncontrol = 7", [](Config& c) { c.control = "keyboard"; }},
        // Section names are not trimmed; keys are.
        {"[ video ]\nupscaler = 3", [](Config&) {}},
        {"[video]\n  UpScaler\t= 3", [](Config& c) { c.scale = 3; }},
        // Assignments before any section, other sections and keys, lines without "=".
        {"upscaler = 3\n[video]\nwidth = 3\nupscaler\n[other]\nupscaler = 2", [](Config&) {}},
        // Carriage returns and Unicode white space around lines and values.
        {"\xE3\x80\x80[video]\xC2\xA0\r\n\tupscaler =\xE2\x80\x83" "3\r\n[music]\r\nvolume = 9", [](Config& c) {
             c.scale = 3;
             c.music_volume = 9;
         }},
        // No trimming inside: a header line is whole, brackets first and last.
        {"[video] x\nupscaler = 3", [](Config&) {}},
        // A byte order mark before the first section is no part of its header;
        // anywhere else it is.
        {"\xEF\xBB\xBF[video]\r\nupscaler = 3", [](Config& c) { c.scale = 3; }},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[video]\nupscaler = 3", [](Config&) {}},
        {"[music]\nvolume = 9\n\xEF\xBB\xBF[video]\nupscaler = 3", [](Config& c) { c.music_volume = 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Config expected;
        c.expect(expected);
        EXPECT_EQ(Config::from_ini(c.text), expected);
    }
}

TEST(SetupIni, ScanCodes) {
    // Expected names built from the key ranges of the game's keyboard table.
    std::map<std::int32_t, std::string> names{{0, "unbound"}, {255, "unbound"}, {1, "Escape"}, {11, "0"},
                                              {12, "-"}, {14, "Backspace"}, {15, "Tab"}, {28, "Return"},
                                              {29, "Left Ctrl"}, {42, "Left Shift"}, {43, "\\"},
                                              {54, "Right Shift"}, {56, "Left Alt"}, {57, "Space"},
                                              {58, "CapsLock"}, {70, "ScrollLock"}, {71, "Home"}, {72, "Up"},
                                              {73, "PageUp"}, {75, "Left"}, {77, "Right"}, {79, "End"},
                                              {80, "Down"}, {81, "PageDown"}, {82, "Insert"}, {83, "Delete"},
                                              {87, "F11"}, {88, "F12"}};
    // Digits 1 to 9 sit at codes 2 to 10, the letter rows at 16, 30 and 44, and F1 to F10 at 59 to
    // 68.
    for (int i = 0; i < 9; ++i) names[2 + i] = std::string(1, static_cast<char>('1' + i));
    for (int i = 0; i < 10; ++i) names[16 + i] = std::string(1, "QWERTYUIOP"[i]);
    for (int i = 0; i < 9; ++i) names[30 + i] = std::string(1, "ASDFGHJKL"[i]);
    for (int i = 0; i < 7; ++i) names[44 + i] = std::string(1, "ZXCVBNM"[i]);
    for (int i = 0; i < 10; ++i) names[59 + i] = fmt::format("F{}", i + 1);
    // Each named code from 0x47 to 0x53 also exists with the 0xE0 prefix. For example, 0xE048 is
    // Up like 72.
    for (int code = 0x47; code <= 0x53; ++code) {
        if (names.contains(code)) names[0xE000 + code] = names[code];
    }
    names[0xE010] = names[0xE01D] = "Right Ctrl";
    names[0xE01C] = "Keypad Enter";
    names[0xE038] = "Right Alt";

    // Negative codes, codes past one byte without the prefix, prefixed codes with no name, and
    // codes with other high bits all fall back to Left Ctrl.
    std::vector<std::int32_t> codes{-1,     -57,    -0xE048, 256,       0xE000,   0xE001,
                                    0xE0FF, 0xE148, 0x1E048, INT32_MIN, INT32_MAX};
    for (std::int32_t code = 0; code < 300; ++code) codes.push_back(code);
    for (std::int32_t code = 0xE000; code <= 0xE0FF; ++code) codes.push_back(code);
    // Each code is read as the fire key, and any code missing from names must give Left Ctrl.
    for (std::int32_t code : codes) {
        const Config config = Config::from_ini("[keyboard]\nfire = " + std::to_string(code));
        const auto found = names.find(code);
        EXPECT_EQ(config.bindings.at("fire"), found == names.end() ? "Left Ctrl" : found->second) << code;
    }
}

TEST(SetupIni, MigrationOfTheGameKeys) {
    struct Case {
        Bindings in;
        bool old_bomb_b;
        Bindings out;
    };
    // The game's defaults and the engine's defaults for the same three actions.
    const Bindings game{{"special", "Left Alt"}, {"cycle", "Space"}, {"bomb", "Right Shift"}};
    const Bindings engine{{"special", "Z"}, {"cycle", "Left Alt"}, {"bomb", "Space"}};
    const auto with = [](Bindings bindings, std::initializer_list<std::pair<const std::string, std::string>> more) {
        for (const auto& [action, key] : more) bindings[action] = key;
        return bindings;
    };
    const Case cases[] = {
        {game, false, engine},
        {with(game, {{"bomb", "B"}}), false, with(game, {{"bomb", "B"}})},
        {with(game, {{"bomb", "B"}}), true, engine},
        {with(game, {{"up", "Z"}}), false, with(engine, {{"up", "Z"}, {"special", "X"}})},
        {with(game, {{"a", "Z"}, {"b", "X"}, {"c", "C"}, {"d", "V"}, {"e", "E"}}), false,
         with(engine, {{"a", "Z"}, {"b", "X"}, {"c", "C"}, {"d", "V"}, {"e", "E"}, {"special", "F"}})},
        {with(game, {{"a", "Z"}, {"b", "X"}, {"c", "C"}, {"d", "V"}, {"e", "E"}, {"f", "F"}}), false,
         with(engine, {{"a", "Z"}, {"b", "X"}, {"c", "C"}, {"d", "V"}, {"e", "E"}, {"f", "F"}})},
        // A lower-case letter is another key name.
        {with(game, {{"up", "z"}}), false, with(engine, {{"up", "z"}})},
        {{{"special", "Left Alt"}, {"cycle", "Space"}}, true, {{"special", "Left Alt"}, {"cycle", "Space"}}},
        {with(game, {{"cycle", "space"}}), true, with(game, {{"cycle", "space"}})},
        {engine, true, engine},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        Config config;
        config.bindings = c.in;
        config.migrate_default_bindings(c.old_bomb_b);
        EXPECT_EQ(config.bindings, c.out) << testing::PrintToString(c.in);
        // A second run, as on a first start, changes nothing more.
        config.migrate_default_bindings(c.old_bomb_b);
        EXPECT_EQ(config.bindings, c.out) << testing::PrintToString(c.in);
    }
}

}  // namespace
