// Files the desktop reads and writes, in the wrong shape: every failure names
// the file, and the screenshot is replaced whole, never written into a pipe
// or through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/png.hpp"
#include "core/read_file.hpp"
#include "desktop/host/shell.hpp"
#include "host_fixture.hpp"
#include "support/failure.hpp"

namespace {

namespace fs = std::filesystem;
using desktop_test::Fixture;

void put(const fs::path& path, const std::string& text) {
    synthetic::write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void make_fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A host whose device has a capture running, mixed on demand.
void capture_audio(desktop::Host& host, const synthetic::GameData& data) {
    auto bank = assets::Catalog::open(data.root()).named(assets::names::instrument_bank);
    desktop::connect_audio(
        host, std::make_unique<desktop::LocalAudioDevice>(std::make_unique<audio::Mixer>(44100, bank)), 1);
}

core::RgbaImage small_image() { return core::RgbaImage{2, 1, std::vector<std::uint8_t>(8, 200)}; }

// What a player reads when a file is in the wrong shape: the system's reason
// with the path in front, inside the text the program already had for it.
TEST(FileErrors, NameTheFile) {
    struct Case {
        const char* name;
        // Prepares the profile, does what fails and returns what the player reads.
        std::function<std::string(Fixture&)> run;
        std::function<std::string(const Fixture&)> expected;
    };
    const auto config_file = [](const persistence::Paths& paths) { return paths.config / "config.toml"; };
    const Case cases[] = {
        {"config.toml a pipe",
         [&](Fixture& f) {
             make_fifo(config_file(f.paths));
             return failure_of([&] { f.host(); });
         },
         [&](const Fixture& f) { return config_file(f.paths).string() + ": Invalid argument"; }},
        {"config.toml a folder",
         [&](Fixture& f) {
             fs::create_directories(config_file(f.paths));
             return failure_of([&] { f.host(); });
         },
         [&](const Fixture& f) { return config_file(f.paths).string() + ": Is a directory"; }},
        // What the parser says, with its line and column, after the file's name.
        {"config.toml not TOML",
         [&](Fixture& f) {
             put(config_file(f.paths), "bad = [");
             return failure_of([&] { f.host(); });
         },
         [&](const Fixture& f) {
             return config_file(f.paths).string() +
                    ": Error while parsing array: encountered end-of-file for key `bad` at line 1 column 8";
         }},
        {"config.toml out of bounds",
         [&](Fixture& f) {
             put(config_file(f.paths), "scale = 9");
             return failure_of([&] { f.host(); });
         },
         [&](const Fixture& f) { return config_file(f.paths).string() + ": invalid video/difficulty settings"; }},
        {"SETUP.INI imported, not UTF-8",
         [&](Fixture& f) {
             put(f.paths.legacy / "SETUP.INI", "[video]\n\xff");
             return failure_of([&] { f.host(); });
         },
         [&](const Fixture& f) {
             return (f.paths.legacy / "SETUP.INI").string() + ": invalid utf-8 sequence of 1 bytes from index 8";
         }},
        {"settings saved into a folder that is a file",
         [&](Fixture& f) {
             desktop::Host host = f.host(false);
             put(f.paths.config, "not a folder");
             return failure_of([&] { host.config.save(host.paths); });
         },
         [&](const Fixture& f) { return config_file(f.paths).string() + ": Not a directory"; }},
        {"pilot slot a pipe",
         [&](Fixture& f) {
             make_fifo(f.paths.save_path(0));
             return f.host(false).status;
         },
         [](const Fixture& f) {
             return "Saved pilot unavailable: " + f.paths.save_path(0).string() + ": Invalid argument";
         }},
        {"pilot saved into a folder that is a file",
         [&](Fixture& f) {
             desktop::Host host = f.host(false);
             put(f.paths.data, "not a folder");
             return failure_of([&] { host.create_pilot("Ann", "ACE", 0); });
         },
         [](const Fixture& f) { return f.paths.save_path(0).string() + ": Not a directory"; }},
        {"capture under a plain file",
         [&](Fixture& f) {
             desktop::Host host = f.host();
             capture_audio(host, f.data);
             put(f.profile.path() / "plain", "x");
             return failure_of([&] { desktop::write_capture(host, f.profile.path() / "plain" / "c.wav"); });
         },
         [](const Fixture& f) { return (f.profile.path() / "plain" / "c.wav").string() + ": Not a directory"; }},
        {"screenshot under a plain file",
         [&](Fixture& f) {
             put(f.profile.path() / "plain", "x");
             return failure_of([&] { desktop::write_screenshot(f.profile.path() / "plain" / "s.png", small_image()); });
         },
         [](const Fixture& f) {
             return "could not write screenshot " + (f.profile.path() / "plain" / "s.png").string() +
                    ": Not a directory";
         }},
        {"screenshot at a folder",
         [&](Fixture& f) {
             fs::create_directories(f.profile.path() / "s.png");
             return failure_of([&] { desktop::write_screenshot(f.profile.path() / "s.png", small_image()); });
         },
         [](const Fixture& f) {
             return "could not write screenshot " + (f.profile.path() / "s.png").string() + ": Is a directory";
         }},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        EXPECT_EQ(c.run(fixture), c.expected(fixture)) << c.name;
    }
}

// A pipe at the screenshot's path, with a reader waiting on it: the PNG takes
// the pipe's place and the reader gets nothing. A link at the path is
// replaced by the PNG, and the file it pointed to keeps its content.
TEST(Screenshot, ReplacesPipesAndLinksInsteadOfWritingThroughThem) {
    synthetic::TempDir dir;
    const fs::path pipe = dir.path() / "pipe.png";
    make_fifo(pipe);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    desktop::write_screenshot(pipe, small_image());
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the screenshot went into the pipe";
    ::close(reader);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pipe)));
    EXPECT_EQ(assets::checked_png(pipe).width, 2u);

    const fs::path pilot = dir.path() / "pilot-0000.json";
    put(pilot, "{\"name\": \"Ann\"}");
    const fs::path link = dir.path() / "link.png";
    fs::create_symlink(pilot, link);
    desktop::write_screenshot(link, small_image());
    EXPECT_EQ(core::read_text_file(pilot), "{\"name\": \"Ann\"}");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    EXPECT_EQ(assets::checked_png(link).width, 2u);
}

}  // namespace
