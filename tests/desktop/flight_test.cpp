// Mission ticks, latches, the mission end, movies, music and sounds.
#include <gtest/gtest.h>

#include "cinematics/clips.hpp"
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

// Seventy ticks in 180 equal frames is seven ticks for every eighteen frames, so most frames run
// none. The first eight frames record the uneven 0,0,1,0,0,1,0,1 pattern, which comes from
// carrying the leftover time in the accumulator from one frame to the next.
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
    // The leftover after the last tick is checked exactly, so any change in how a frame's time is
    // credited, or how a tick's cost is taken off, shows up here.
    EXPECT_EQ(static_cast<std::uint64_t>(host.tick_accumulator), 4200u);
    EXPECT_EQ(std::vector<std::uint64_t>(ticks.begin(), ticks.begin() + 8),
              (std::vector<std::uint64_t>{0, 0, 1, 0, 0, 1, 0, 1}));
}

TEST_F(Flight, AQuarterSecondRunsFiveTicksAndKeepsTheRest) {
    fly("base:sector_1_wave_1");
    simulation::Input input;
    // One update of max_frame_ns runs five ticks in a row and keeps what remains in the
    // accumulator instead of discarding it.
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.world->tick, 5u);
    EXPECT_EQ(static_cast<std::uint64_t>(host.tick_accumulator), 2500000000u);
}

TEST_F(Flight, APressInAFrameWithoutTickIsDeliveredOnceLater) {
    fly("base:sector_1_wave_1");
    simulation::Input press;
    press.bomb = true;
    host.update(press, 1000);  // no tick
    // The press is held in bomb_latched because no tick ran to consume it.
    EXPECT_TRUE(host.bomb_latched);
    EXPECT_EQ(host.world->tick, 0u);
    simulation::Input idle;
    host.update(idle, desktop::max_frame_ns);  // five ticks, the first sees the press
    // After the five ticks the latch is spent and the caller's input is left untouched. Only the
    // first tick saw the press, so the world no longer holds the bomb.
    EXPECT_FALSE(host.bomb_latched);
    EXPECT_FALSE(idle.bomb);
    EXPECT_FALSE(host.world->bomb_held);
}

TEST_F(Flight, UpdatesOnOtherScreensDoNothing) {
    fly("base:sector_1_wave_1");
    // The pause screen keeps the world frozen: the tick stays at 0 even after a full frame's time.
    host.screen = Screen::Paused;
    simulation::Input input;
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.world->tick, 0u);
    // A movie screen with no cinematic set is an error, not a silent no-op.
    host.screen = Screen::Movie;
    EXPECT_THROW(host.update(input, 1), core::Error);  // "missing active cinematic"
}

// The HUD follows one tick: T and S after the tick, the state before it.
TEST_F(Flight, HudStateFollowsShieldBlinkWarningAndDetector) {
    fly("base:sector_1_wave_1");
    const content::ContentId boss_id = content::ContentId::make("base:test_boss");
    // The boss copies the first enemy definition and gets health 200, so each point of an enemy's
    // health is half a percent: 4 is 2 %, and 3 rounds down to 1 %.
    content::EnemyDef boss = host.active_mods.registry.enemies.begin()->second;
    boss.id = boss_id;
    boss.boss = true;
    boss.health = 200;
    host.active_mods.registry.enemies[boss_id] = boss;
    // Each case sets what the HUD remembers (hud_tick, hud_shield, warning, blink) and the world
    // after one tick, then names the warning, blink and sweep wanted after follow_hud.
    struct Case {
        const char* name;
        std::uint64_t hud_tick;
        std::int32_t hud_shield;
        std::uint8_t warning;
        bool blink;
        std::uint64_t tick;
        std::int32_t shield;
        std::int32_t super_shield;
        std::vector<std::pair<std::int32_t, std::int32_t>> bosses;  // (y, health), height 32
        bool detector;
        // after
        std::uint8_t want_warning;
        bool want_blink;
        std::uint8_t want_sweep;  // from 7
    };
    // With tick 16 and shield 10 the blink flips. The reset row has the world tick at 3, behind
    // the remembered 30. A boss of height 32 counts when y + 16 is at least 0, so y -16 counts and
    // y -17 does not. Healths 0 and 4 average 1 % and hold the sweep; healths 0 and 3 average 0 %
    // and let it advance.
    const std::vector<Case> cases = {
        {"shield 10 at a multiple of 8 flips the blink", 15, 10, 0, true, 16, 10, 0, {}, false, 0, false, 7},
        {"the blink turning on lowers the warning", 15, 10, 2, false, 16, 10, 0, {}, false, 1, true, 7},
        {"shield 11 changes nothing", 15, 11, 2, true, 16, 11, 0, {}, false, 2, true, 7},
        {"off the multiple of 8 no flip", 16, 10, 0, true, 17, 10, 0, {}, false, 0, true, 7},
        {"a drop to 9 warns", 16, 40, 0, true, 17, 9, 0, {}, false, 2, true, 7},
        {"a super shield keeps the warning off", 16, 40, 0, true, 17, 9, 1, {}, false, 0, true, 7},
        {"a new world resets", 30, 5, 2, false, 3, 9, 0, {}, true, 0, true, 0},
        {"the detector without bosses sweeps", 16, 100, 0, true, 17, 100, 0, {}, true, 0, true, 8},
        {"a boss on screen holds the sweep", 16, 100, 0, true, 17, 100, 0, {{10, 100}}, true, 0, true, 7},
        {"a boss above the top edge is not counted", 16, 100, 0, true, 17, 100, 0, {{-17, 100}}, true, 0, true, 8},
        {"a boss at its centre line is counted", 16, 100, 0, true, 17, 100, 0, {{-16, 100}}, true, 0, true, 7},
        {"a lone boss at health 0 lets it sweep", 16, 100, 0, true, 17, 100, 0, {{10, 0}}, true, 0, true, 8},
        {"bosses at 0 % and 2 % average 1 and hold it", 16, 100, 0, true, 17, 100, 0, {{10, 0}, {10, 4}}, true, 0, true, 7},
        {"bosses at 0 % and 1 % average 0 and sweep", 16, 100, 0, true, 17, 100, 0, {{10, 0}, {10, 3}}, true, 0, true, 8},
        {"without the detector no sweep", 16, 100, 0, true, 17, 100, 0, {}, false, 0, true, 7},
    };
    simulation::World& world = *host.world;
    for (const Case& c : cases) {
        host.hud_tick = c.hud_tick;
        host.hud_shield = c.hud_shield;
        host.hud_warning = c.warning;
        host.hud_blink = c.blink;
        // The sweep restarts at 7 in every case, so a wanted 8 means exactly one step and a wanted
        // 7 means it held.
        host.hud_sweep = 7;
        world.tick = c.tick;
        world.player.shield = c.shield;
        world.player.super_shield = c.super_shield;
        // The detector is erased before it may be added, so one case's inventory does not leak
        // into the next.
        world.player.inventory.erase(content::ContentId::make("base:detect"));
        if (c.detector) world.player.inventory[content::ContentId::make("base:detect")] = 1;
        // Enemies are cleared for the same reason; only the row's bosses stand in the world.
        world.enemies.clear();
        for (const auto& [y, health] : c.bosses) {
            simulation::Enemy enemy;
            enemy.definition = boss_id;
            enemy.y = y;
            enemy.height = 32;
            enemy.health = health;
            world.enemies.push_back(enemy);
        }
        desktop::follow_hud(host, world);
        EXPECT_EQ(host.hud_warning, c.want_warning) << c.name;
        EXPECT_EQ(host.hud_blink, c.want_blink) << c.name;
        EXPECT_EQ(host.hud_sweep, c.want_sweep) << c.name;
        // In every case follow_hud records the world's tick and shield for the next call,
        // whichever branch ran.
        EXPECT_EQ(host.hud_tick, c.tick) << c.name;
        EXPECT_EQ(host.hud_shield, c.shield) << c.name;
    }
}

TEST_F(Flight, MissionEndsChooseTheirMovies) {
    using cinematics::CinematicKind;
    struct Case {
        std::string mission;
        simulation::Outcome outcome;
        std::string status;
        CinematicKind movie;
        std::uint8_t ending;
    };
    // A finished mission plays a movie chosen by mission and outcome. A completed ninth wave of
    // sector 2 gets the ending movie with ending 1, the completed third wave gets the landing, and
    // a failure gets the death movie.
    const std::vector<Case> cases = {
        {"base:sector_2_wave_9", simulation::Outcome::Complete, "Mission complete - pilot saved",
         CinematicKind::Ending, 1},
        {"base:sector_2_wave_3", simulation::Outcome::Complete, "Mission complete - pilot saved",
         CinematicKind::Landing, 0},
        {"base:sector_1_wave_1", simulation::Outcome::Failed, "Ship lost - previous hangar save retained",
         CinematicKind::Death, 0},
    };
    // names maps each element to its clip spec and collects the spec names. This lets the playing
    // cinematic and the expected movie be compared clip by clip, in order.
    const auto names = [](const auto& clips, auto spec) {
        std::vector<std::string> out;
        for (const auto& clip : clips) out.push_back(spec(clip).name);
        return out;
    };
    for (const Case& c : cases) {
        // Each case gets a fresh host, so a movie from one case cannot carry into the next.
        desktop::Host flight = fixture.host();
        desktop::begin_first_screen(flight, content::ContentId::make(c.mission), std::nullopt, true);
        // Forcing the outcome before the update makes this update end the mission.
        flight.world->outcome = c.outcome;
        simulation::Input input;
        flight.update(input, desktop::max_frame_ns);
        EXPECT_EQ(flight.status, c.status) << c.mission;
        EXPECT_EQ(flight.screen, Screen::Movie) << c.mission;
        ASSERT_TRUE(flight.cinematic) << c.mission;
        EXPECT_EQ(names(flight.cinematic->clips(), [](const cinematics::Clip& clip) { return clip.spec; }),
                  names(cinematics::movie_clips(c.movie, c.ending), [](const cinematics::ClipSpec& spec) { return spec; }))
            << c.mission;
        EXPECT_EQ(flight.movie_return, Screen::Report);
        EXPECT_TRUE(flight.world) << "the report still sees the world";
        // Finishing the movie goes to movie_return, which is the report.
        flight.finish_movie();
        EXPECT_EQ(flight.screen, Screen::Report);
    }
    EXPECT_EQ(fixture.profile_files(), 0u);  // preview: neither pilot nor settings
}

TEST_F(Flight, AMissingMovieStillReachesTheReport) {
    synthetic::GameDataSet set = desktop_test::Fixture::desktop_set();
    desktop_test::Fixture without_movies(set);
    // A death movie whose first frame is cut short.
    synthetic::write_file(without_movies.data.root() / "movies" / assets::names::clip_death_falling,
                             std::vector<std::uint8_t>{1});
    desktop::Host flight = without_movies.host();
    desktop::begin_first_screen(flight, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    flight.world->outcome = simulation::Outcome::Failed;
    simulation::Input input;
    // The broken clip does not stop the flow: the host skips the movie, lands on the report, and
    // appends the cause to the status.
    flight.update(input, desktop::max_frame_ns);
    EXPECT_EQ(flight.screen, Screen::Report);
    EXPECT_TRUE(flight.status.starts_with("Ship lost - previous hangar save retained; cinematic unavailable: "))
        << flight.status;
}

TEST_F(Flight, MusicWishAndSounds) {
    // The local device mixes only when pulled, so the test can read the mixer's score position
    // between calls.
    desktop::LocalAudioDevice& device = desktop_test::attach_local_audio(host, fixture.data);
    host.music_with_loop(assets::names::main_menu_score, true);
    const auto menu = host.catalog.id(assets::names::main_menu_score);
    EXPECT_EQ(host.music_score, menu);
    std::vector<std::int16_t> buffer(4096);
    // Pulling mixes one buffer before the position is read; repeating the same wish must leave
    // that position where it is.
    device.pull(buffer);
    const auto position = device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; });
    host.music_with_loop(assets::names::main_menu_score, true);  // the same wish restarts nothing
    EXPECT_EQ(device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; }), position);
    host.music_with_loop(assets::names::main_menu_score, false);  // the other looping flag restarts
    EXPECT_FALSE(host.music_loops);
    EXPECT_EQ(device.with_mixer([](audio::Mixer& mixer) { return mixer.score_position; }), 0u);

    host.music_with_loop("NOSUCH.MUS", true);  // silent: the wish clears, nothing fails
    EXPECT_FALSE(host.music_score);
    // A known UI sound starts a sample voice and leaves the status empty; an unknown one reports
    // on the status line instead.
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
    // With no device connected, even an unknown sound stays silent and reports nothing. Only the
    // pilot notice from starting the preview reaches the status.
    host.play_ui_sound("NOSUCH.SND");
    EXPECT_EQ(host.status, "");
    fly("base:sector_1_wave_1");
    EXPECT_EQ(host.status, "New pilot in slot 0000");  // the preview pilot
    host.status.clear();
    simulation::Input input;
    // A flight update adds nothing to the status when there is no audio.
    host.update(input, desktop::max_frame_ns);
    EXPECT_EQ(host.status, "");
}

TEST_F(Flight, CaptureSecondsParse) {
    // An absent or non-UTF-8 value gives the default of 15 seconds, and a leading plus sign is
    // accepted. Text that is not a number, including the empty string, throws.
    EXPECT_EQ(desktop::capture_seconds(std::nullopt), 15u);
    EXPECT_EQ(desktop::capture_seconds("+3"), 3u);
    EXPECT_EQ(desktop::capture_seconds(std::string("\xff")), 15u);  // not UTF-8: as if absent
    EXPECT_EQ(desktop::capture_seconds(std::string("3\xc3")), 15u);
    EXPECT_THROW(desktop::capture_seconds("abc"), core::Error);
    EXPECT_THROW(desktop::capture_seconds(""), core::Error);
}

}  // namespace
