/*
 * Tests that settings survive a save and load through config.toml, and that loading falls back to
 * importing the legacy SETUP.INI. Each test makes a Profile, a temporary directory with Paths laid
 * out under it. It writes or corrupts files there, then calls Config::save or Config::load. It
 * compares either the resulting Config or the exact text that failure_of reports. Because messages
 * are compared as whole strings, the wording of parser, limit and file errors is fixed by these
 * tests. So is the byte layout of the saved file.
 */
#include "persistence/config.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "core/error.hpp"
#include "core/read_file.hpp"
#include "config_print.hpp"
#include "persistence/paths.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"

namespace {

namespace fs = std::filesystem;
using persistence::Config;

// The span reinterprets the chars as unsigned bytes, so the text reaches the file exactly as
// written. The UTF-8 cases depend on this, because they need bytes such as 0xFF to land in the
// file as given.
void put(const fs::path& path, std::string_view text) {
    synthetic::write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Every file below `root`, as paths relative to it.
std::set<std::string> files_below(const fs::path& root) {
    // The tests use this set to prove that a load or a failed save left no extra file behind. A
    // missing root gives an empty set instead of letting the iterator throw.
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Only regular files are collected, so directories that a test creates (such as the config
        // directory made for a FIFO) do not show up. Relative paths make the expected sets read as
        // "legacy/SETUP.INI" whatever the temporary directory is called.
        if (entry.is_regular_file()) out.insert(fs::relative(entry.path(), root).string());
    }
    return out;
}

// The order of the members matters. `dir` is declared first, so it is built before `paths`, whose
// initializer calls dir.path(). The temporary tree is removed when the Profile goes out of scope,
// so each Profile starts with no settings files.
struct Profile {
    synthetic::TempDir dir;
    persistence::Paths paths = persistence::Paths::under_profile_root(dir.path());
    fs::path config_file() const { return paths.config / "config.toml"; }
    fs::path setup_ini() const { return paths.legacy / "SETUP.INI"; }
};

// These are the exact bytes that saving make_default() produces. Top-level keys keep their field
// order, while binding keys come out sorted by name. Changing any default, the field order or the
// formatting changes this text, and two tests break: DefaultsSaveAsFixedText and
// FailedSaveKeepsTheFile.
constexpr std::string_view default_text =
    "hd_mode = false\n"
    "scale = 4\n"
    "scanlines = false\n"
    "fullscreen = false\n"
    "borderless = false\n"
    "aspect_correct = true\n"
    "width = 1280\n"
    "height = 720\n"
    "music_volume = 85\n"
    "fx_volume = 85\n"
    "fx_channels = 2\n"
    "control = \"keyboard\"\n"
    "difficulty = 2\n"
    "enabled_mods = []\n"
    "\n"
    "[bindings]\n"
    "bomb = \"Space\"\n"
    "cycle = \"Left Alt\"\n"
    "down = \"Down\"\n"
    "fire = \"Left Ctrl\"\n"
    "left = \"Left\"\n"
    "right = \"Right\"\n"
    "special = \"Z\"\n"
    "up = \"Up\"\n";

TEST(ConfigFile, DefaultsSaveAsFixedText) {
    const Profile profile;
    Config::make_default().save(profile.paths);
    EXPECT_EQ(core::read_text_file(profile.config_file()), default_text);
    // Loading the file that was just written must give back the defaults, which closes the loop
    // from save to load.
    EXPECT_EQ(Config::load(profile.paths), Config::make_default());
}

// Every field is moved off its default, so a field that is lost on save or load shows up as an
// inequality.
TEST(ConfigFile, EverySettingSurvivesSaveAndLoad) {
    Config changed;
    changed.hd_mode = true;
    changed.scale = 3;
    changed.scanlines = true;
    changed.fullscreen = true;
    changed.borderless = true;
    changed.aspect_correct = false;
    changed.width = 1920;
    changed.height = 1080;
    changed.music_volume = 0;
    changed.fx_volume = 127;
    changed.fx_channels = 8;
    changed.control = "controller";
    changed.difficulty = 3;
    // The first value is a single backslash. A key and a value both contain double quotes, so
    // escaping is exercised on both sides of the `=`.
    changed.bindings = {{"fire", "\\"}, {"bomb", "Right Shift"}, {"Quote \" action", "Left \"Ctrl\""}};
    changed.enabled_mods = {"zeta_mod", "alpha-mod"};

    const Profile profile;
    changed.save(profile.paths);
    const std::string text = core::read_text_file(profile.config_file());
    // A list of two or more mods is written one entry per line, indented four spaces, with a
    // trailing comma. The order is kept as given: zeta_mod stays ahead of alpha-mod.
    EXPECT_NE(text.find("enabled_mods = [\n    \"zeta_mod\",\n    \"alpha-mod\",\n]\n"), std::string::npos) << text;
    // The single backslash must appear doubled inside the quoted TOML string.
    EXPECT_NE(text.find("fire = \"\\\\\"\n"), std::string::npos) << text;
    EXPECT_EQ(Config::load(profile.paths), changed);

    changed.enabled_mods = {"only"};
    // A list with one mod is written inline on a single line instead.
    EXPECT_NE(changed.to_toml().find("enabled_mods = [\"only\"]\n"), std::string::npos);
    // from_toml and to_toml round-trip in memory, with no file involved.
    EXPECT_EQ(Config::from_toml(changed.to_toml()), changed);
}

TEST(ConfigFile, ReadingRulesAndLimits) {
    struct Case {
        std::string_view text;
        std::function<void(Config&)> expect;  // changes from the defaults; none: `error`
        std::string_view error;
    };
    const auto keys_message =
        "unknown field `author`, expected one of `hd_mode`, `scale`, `scanlines`, `fullscreen`, `borderless`, "
        "`aspect_correct`, `width`, `height`, `music_volume`, `fx_volume`, `fx_channels`, `control`, "
        "`difficulty`, `bindings`, `enabled_mods` at line 2 column 1";
    // This one message covers every range failure. Each pair of cases below pins both edges of a
    // range. Width runs from 320 to 7680, height from 200 to 4320, scale from 1 to 4, fx_channels
    // from 1 to 8, and difficulty up to 3.
    const std::string_view limits = "invalid video/difficulty settings";
    // Each case's text is the whole file. Empty text gives the defaults. A `[bindings]` table,
    // written either as a table or as dotted keys, replaces the whole default map instead of
    // merging into it. Volumes that fit a u8 but exceed 127 are clamped to 127, while 256 is
    // refused as not a u8.
    const Case cases[] = {
        {"", [](Config&) {}, ""},
        {"scale = 2", [](Config& c) { c.scale = 2; }, ""},
        {"scale = 2\nauthor = 'me'", nullptr, keys_message},
        {"[bindings]\nfire = 'Z'", [](Config& c) { c.bindings = {{"fire", "Z"}}; }, ""},
        {"bindings.fire = 'Z'\nbindings.up = 'W'", [](Config& c) { c.bindings = {{"fire", "Z"}, {"up", "W"}}; }, ""},
        {"bindings = {}", [](Config& c) { c.bindings.clear(); }, ""},
        {"control = 'joystick'", [](Config& c) { c.control = "joystick"; }, ""},
        {"enabled_mods = ['b', 'a']", [](Config& c) { c.enabled_mods = {"b", "a"}; }, ""},
        {"music_volume = 200\nfx_volume = 128", [](Config& c) { c.music_volume = c.fx_volume = 127; }, ""},
        {"music_volume = 256", nullptr,
         "invalid value: integer `256`, expected u8 for key `music_volume` at line 1 column 16"},
        {"scale = -1", nullptr, "invalid value: integer `-1`, expected u64 for key `scale` at line 1 column 9"},
        {"width = 1e3", nullptr,
         "invalid type: floating point `1000.0`, expected u32 for key `width` at line 1 column 9"},
        {"hd_mode = 1", nullptr, "invalid type: integer `1`, expected a boolean for key `hd_mode` at line 1 column 11"},
        {"enabled_mods = 'a'", nullptr,
         "invalid type: string \"a\", expected an array for key `enabled_mods` at line 1 column 16"},
        {"[bindings]\nfire = 3", nullptr,
         "invalid type: integer `3`, expected a string for key `bindings.fire` at line 2 column 8"},
        {"scale = 2\nscale = 3", nullptr,
         "Error while parsing key-value pair: cannot redefine existing integer 'scale' at line 2 column 9"},
        {"scale = 2\nscale.x = 1", nullptr,
         "Error while parsing key-value pair: cannot redefine existing integer as dotted key-value pair for key "
         "`scale.x` at line 2 column 1"},
        {"scale = 9223372036854775808", nullptr,
         "Error while parsing decimal integer: '9223372036854775808' is not representable in 64 bits for key "
         "`scale` at line 1 column 28"},
        {"width = 320\nheight = 200", [](Config& c) { c.width = 320; c.height = 200; }, ""},
        {"width = 7680\nheight = 4320", [](Config& c) { c.width = 7680; c.height = 4320; }, ""},
        {"scale = 1\nfx_channels = 8\ndifficulty = 0",
         [](Config& c) {
             c.scale = 1;
             c.fx_channels = 8;
             c.difficulty = 0;
         },
         ""},
        {"width = 319", nullptr, limits},
        {"width = 7681", nullptr, limits},
        {"height = 199", nullptr, limits},
        {"height = 4321", nullptr, limits},
        {"scale = 0", nullptr, limits},
        {"scale = 5", nullptr, limits},
        {"fx_channels = 0", nullptr, limits},
        {"fx_channels = 9", nullptr, limits},
        {"difficulty = 4", nullptr, limits},
        {"control = \"\xFF\"", nullptr, "invalid utf-8 sequence of 1 bytes from index 11"},
    };
    // Each case gets a fresh Profile, so one case's file cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Profile profile;
        put(profile.config_file(), c.text);
        // A null `expect` marks a failing case. Its message is compared and the success branch is
        // skipped.
        if (!c.expect) {
            EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), c.error);
            continue;
        }
        // The expected value starts from a default-constructed Config, and the case's lambda then
        // applies only the changes it expects.
        Config expected;
        c.expect(expected);
        EXPECT_EQ(Config::load(profile.paths), expected);
    }
}

TEST(ConfigFile, LoadMigratesTheGameKeysOnlyFromFilesThatHaveThem) {
    const Profile profile;
    // This is the old key layout, left open at `bomb = ` so each put below can supply a different
    // bomb key.
    const std::string old_keys = "[bindings]\ncycle = 'Space'\nspecial = 'Left Alt'\nfire = 'Z'\nbomb = ";
    const std::map<std::string, std::string> migrated{
        {"cycle", "Left Alt"}, {"special", "X"}, {"fire", "Z"}, {"bomb", "Space"}};
    put(profile.config_file(), old_keys + "'Right Shift'");
    // Loading the old layout moves cycle to Left Alt and special to X, keeps fire, and sets bomb
    // to Space. The map holds only these four keys because the file's table replaced the defaults.
    EXPECT_EQ(Config::load(profile.paths).bindings, migrated);
    // A file of ours may hold the early bomb key.
    put(profile.config_file(), old_keys + "'B'");
    // A bomb key of 'B' is migrated the same way as 'Right Shift'.
    EXPECT_EQ(Config::load(profile.paths).bindings, migrated);
    // The game's own file never does.
    fs::remove(profile.config_file());
    // With config.toml removed, the bindings come from SETUP.INI. There the bomb key stays "B",
    // because migration applies only to config.toml contents.
    put(profile.setup_ini(), "[keyboard]\nmegafire = 48\nfire = 44\n");
    EXPECT_EQ(Config::load(profile.paths).bindings.at("bomb"), "B");
}

TEST(ConfigFile, WithoutAFileLoadImportsAndWritesNothing) {
    const Profile profile;
    // With neither file present, load gives the defaults.
    EXPECT_EQ(Config::load(profile.paths), Config::make_default());
    put(profile.setup_ini(), "[video]\nupscaler = 2\n");
    Config expected;
    expected.scale = 2;
    // Once SETUP.INI exists, its upscaler value becomes scale.
    EXPECT_EQ(Config::load(profile.paths), expected);
    // Only SETUP.INI remains, so the import wrote no config.toml.
    EXPECT_EQ(files_below(profile.dir.path()), std::set<std::string>{"legacy/SETUP.INI"});

    put(profile.setup_ini(), "bad \xC3");
    // 0xC3 is a lead byte with nothing after it, at index 4. The decode error is raised instead of
    // silently falling back to the defaults.
    EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), "incomplete utf-8 byte sequence from index 4");
    // A settings path that is there but unreadable is no reason to import.
    fs::create_directories(profile.config_file());
    // When the config path is a directory, the read error carries the path prefix and the EISDIR
    // text. SETUP.INI is not consulted even though it exists.
    EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }),
              profile.config_file().string() + ": " + core::system_message(EISDIR));
}

// Either settings file as a pipe, a device or far too large a file: the load
// ends at once with one line, and nothing is imported in its place.
TEST(ConfigFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    // The loop runs once per file. In the SETUP.INI pass config.toml never exists, so load goes on
    // to the import and meets the bad file there.
    for (const bool ini : {false, true}) {
        const Profile profile;
        const fs::path path = ini ? profile.setup_ini() : profile.config_file();
        const std::string too_large =
            path.string() + (ini ? ": SETUP.INI exceeds 1 MiB" : ": config.toml exceeds 1 MiB");
        // A FIFO and a symlink to /dev/zero both give this EINVAL message. The symlink is
        // followed, and its target is not a regular file.
        const std::string not_regular = path.string() + ": " + core::system_message(EINVAL);
        const std::uint64_t cap = ini ? persistence::max_setup_ini_bytes : persistence::max_config_bytes;
        SCOPED_TRACE(path.string());
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), not_regular);
        fs::remove(path);
        fs::create_symlink("/dev/zero", path);
        EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), not_regular);
        fs::remove(path);

        put(path, "");
        // A file of exactly the cap still fails, but for its contents rather than its size, so the
        // cap is inclusive.
        fs::resize_file(path, cap);  // read whole: NUL bytes, no settings file of any use
        EXPECT_NE(failure_of([&] { Config::load(profile.paths); }), too_large);
        // One byte over the cap gives the size message.
        fs::resize_file(path, cap + 1);
        EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), too_large);
        // A sparse 2 GiB file gives the same size message. resize_file creates it without writing
        // its bytes.
        fs::resize_file(path, std::uint64_t{2} << 30);
        EXPECT_EQ(failure_of([&] { Config::load(profile.paths); }), too_large);
        const std::string only = ini ? "legacy/SETUP.INI" : "config/config.toml";
        // After every failure above, only the test's own file is present, so nothing was imported
        // or created.
        EXPECT_EQ(files_below(profile.dir.path()), std::set<std::string>{only});
    }
}

TEST(ConfigFile, FailedSaveKeepsTheFile) {
    const Profile profile;
    // A good file is saved first so the test can check that the failed saves below leave it alone.
    Config::make_default().save(profile.paths);
    Config broken;
    broken.control = "bad \xFF";
    EXPECT_EQ(failure_of([&] { broken.save(profile.paths); }),
              "cannot write key `control`: invalid utf-8 sequence of 1 bytes from index 4");
    broken = Config{};
    broken.scale = UINT64_MAX;
    EXPECT_EQ(failure_of([&] { broken.save(profile.paths); }),
              "cannot write key `scale`: integer `18446744073709551615` is beyond TOML's 64-bit signed range");
    // The earlier file is byte-for-byte unchanged.
    EXPECT_EQ(core::read_text_file(profile.config_file()), default_text);
    // No partial or temporary file is left beside it.
    EXPECT_EQ(files_below(profile.dir.path()), std::set<std::string>{"config/config.toml"});
}

}  // namespace
