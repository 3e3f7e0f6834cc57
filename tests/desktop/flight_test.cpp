// Mission ticks, latches, the mission end, movies, music and sounds.
#include <gtest/gtest.h>

#include "desktop/host/shell.hpp"
#include "host_fixture.hpp"

namespace {

using desktop::Screen;

struct Flight : ::testing::Test {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    void fly(std::string_view mission) {
        desktop::begin_first_screen(host, content::ContentId::make(mission), std::nullopt, true);
        ASSERT_EQ(host.screen, Screen::Flight);
    }
};

TEST_F(Flight, SmokeFramesRunSeventyTicksInOneHundredEightyFrames) {
    fly("base:sector_1_wave_1");
    simulation::Input input;
    std::vector<std::uint64_t> ticks;
    for (int frame = 0; frame < 180; ++frame) {
        const std::uint64_t before = host.world->tick;
        host.update(input, desktop::smoke_frame_ns);
        ticks.push_back(host.world->tick - before);
    }
    EXPECT_EQ(host.world->tick, 70u);
    EXPECT_EQ(static_cast<std::uint64_t>(host.tick_accumulator), 4200u);
    EXPECT_EQ(std::vector<std::uint64_t>(ticks.begin(), ticks.begin() + 8),
              (std::vector<std::uint64_t>{0, 0, 1, 0, 0, 1, 0, 1}));
}

TEST_F(Flight, AQuarterSecondRunsFiveTicksAndKeepsTheRest) {
    fly("base:sector_1_wave_1");
    simulation::Input input;
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.world->tick, 5u);
    EXPECT_EQ(static_cast<std::uint64_t>(host.tick_accumulator), 2500000000u);
}

TEST_F(Flight, APressInAFrameWithoutTickIsDeliveredOnceLater) {
    fly("base:sector_1_wave_1");
    simulation::Input press;
    press.bomb = true;
    host.update(press, 1000);  // no tick
    EXPECT_TRUE(host.bomb_latched);
    EXPECT_EQ(host.world->tick, 0u);
    simulation::Input idle;
    host.update(idle, desktop::max_frame_ns);  // five ticks, the first sees the press
    EXPECT_FALSE(host.bomb_latched);
    EXPECT_FALSE(idle.bomb);
    EXPECT_FALSE(host.world->bomb_held);
}

TEST_F(Flight, UpdatesOnOtherScreensDoNothing) {
    fly("base:sector_1_wave_1");
    host.screen = Screen::Paused;
    simulation::Input input;
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.world->tick, 0u);
    host.screen = Screen::Movie;
    EXPECT_THROW(host.update(input, 1), core::Error);  // "missing active cinematic"
}

TEST_F(Flight, MissionEndsChooseTheirMovies) {
    struct Case {
        std::string mission;
        simulation::Outcome outcome;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"base:sector_2_wave_9", simulation::Outcome::Complete, "Mission complete - pilot saved"},
        {"base:sector_2_wave_3", simulation::Outcome::Complete, "Mission complete - pilot saved"},
        {"base:sector_1_wave_1", simulation::Outcome::Failed, "Ship lost - previous hangar save retained"},
    };
    for (const Case& c : cases) {
        desktop::Host flight = fixture.host();
        desktop::begin_first_screen(flight, content::ContentId::make(c.mission), std::nullopt, true);
        flight.world->outcome = c.outcome;
        simulation::Input input;
        flight.update(input, desktop::max_frame_ns);
        EXPECT_EQ(flight.status, c.status) << c.mission;
        EXPECT_EQ(flight.screen, Screen::Movie) << c.mission;
        EXPECT_EQ(flight.movie_return, Screen::Report);
        EXPECT_TRUE(flight.world) << "the report still sees the world";
        flight.finish_movie();
        EXPECT_EQ(flight.screen, Screen::Report);
    }
    EXPECT_EQ(fixture.profile_files(), 0u);  // preview: neither pilot nor settings
}

TEST_F(Flight, AMissingMovieStillReachesTheReport) {
    test_support::GameDataSet set = desktop_test::Fixture::desktop_set();
    desktop_test::Fixture without_movies(set);
    // A death movie whose first frame is cut short.
    test_support::write_file(without_movies.data.root() / "movies" / assets::names::clip_death_falling,
                             std::vector<std::uint8_t>{1});
    desktop::Host flight = without_movies.host();
    desktop::begin_first_screen(flight, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    flight.world->outcome = simulation::Outcome::Failed;
    simulation::Input input;
    flight.update(input, desktop::max_frame_ns);
    EXPECT_EQ(flight.screen, Screen::Report);
    EXPECT_TRUE(flight.status.starts_with("Ship lost - previous hangar save retained; cinematic unavailable: "))
        << flight.status;
}

TEST_F(Flight, MusicWishAndSounds) {
    desktop::LocalAudioDevice& device = desktop_test::attach_local_audio(host, fixture.data);
    host.music_with_loop(assets::names::main_menu_score, true);
    const auto menu = host.catalog.id(assets::names::main_menu_score);
    EXPECT_EQ(host.music_score, menu);
    std::vector<std::int16_t> buffer(4096);
    device.pull(buffer);
    const auto position = device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; });
    host.music_with_loop(assets::names::main_menu_score, true);  // the same wish restarts nothing
    EXPECT_EQ(device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; }), position);
    host.music_with_loop(assets::names::main_menu_score, false);  // the other looping flag restarts
    EXPECT_FALSE(host.music_loops);
    EXPECT_EQ(device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; }), 0u);

    host.music_with_loop("NOSUCH.MUS", true);  // silent: the wish clears, nothing fails
    EXPECT_FALSE(host.music_score);
    host.play_ui_sound(desktop::sounds::bonus);
    EXPECT_EQ(host.status, "");
    const bool voice = device.with_mixer([](audio::Mixer& mixer) {
        return std::any_of(mixer.sample_voices.begin(), mixer.sample_voices.end(), [](auto& v) { return v.has_value(); });
    });
    EXPECT_TRUE(voice);
    host.play_ui_sound("NOSUCH.SND");
    EXPECT_EQ(host.status, "Audio cue unavailable: unknown original UI sound");
}

TEST_F(Flight, WithoutAudioNothingSoundsAndNothingIsSaid) {
    host.play_ui_sound("NOSUCH.SND");
    EXPECT_EQ(host.status, "");
    fly("base:sector_1_wave_1");
    simulation::Input input;
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.status, "");
}

TEST_F(Flight, CaptureSecondsParse) {
    EXPECT_EQ(desktop::capture_seconds(std::nullopt), 15u);
    EXPECT_EQ(desktop::capture_seconds("+3"), 3u);
    EXPECT_THROW(desktop::capture_seconds("abc"), core::Error);
    EXPECT_THROW(desktop::capture_seconds(""), core::Error);
}

}  // namespace
