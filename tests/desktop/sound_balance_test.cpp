// The demo's music and effects side by side in a flight: the mixer output of
// the first mission flown with fire held, frame by frame as the program
// runs it, once with the effects silenced and once with the music silenced.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/host/shell.hpp"
#include "host_fixture.hpp"
#include "persistence/config.hpp"

namespace {

constexpr std::size_t frame_values = 2 * 735;  // one 60 Hz frame at 44100 Hz, stereo
constexpr std::size_t window_frames = 6;       // 100 ms
constexpr std::size_t flight_frames = 720;     // 12 s
constexpr std::size_t fade_windows = 20;       // the music's fade-in, left out

// The RMS of each 100 ms of a flight's sound while the flight lasts.
std::vector<double> flight_windows(bool music, bool effects) {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    desktop::LocalAudioDevice& device = desktop_test::attach_local_audio(host, fixture.data);
    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    const persistence::Config defaults;
    device.with_mixer([&](audio::Mixer& mixer) {
        mixer.music_volume = music ? defaults.music_volume : 0;
        mixer.fx_volume = effects ? defaults.fx_volume : 0;
        mixer.set_fx_channels(defaults.fx_channels);
    });
    std::vector<double> windows;
    std::vector<std::int16_t> buffer(frame_values);
    double energy = 0;
    simulation::Input input;
    input.fire = true;
    for (std::size_t frame = 0; frame < flight_frames && host.screen == desktop::Screen::Flight; ++frame) {
        host.update(input, desktop::smoke_frame_ns);
        device.pull(buffer);
        for (const std::int16_t v : buffer) energy += static_cast<double>(v) * v;
        if ((frame + 1) % window_frames == 0) {
            windows.push_back(std::sqrt(energy / (window_frames * frame_values)));
            energy = 0;
        }
    }
    return windows;
}

double decibels(const std::vector<double>& windows) {
    double energy = 0;
    for (const double w : windows) energy += w * w;
    return 10 * std::log10(energy / static_cast<double>(windows.size()));
}

TEST(SoundBalance, TheFlightsMusicIsWithinSixDecibelsOfItsEffects) {
    // The music plays throughout; the effects come and go, so they are
    // measured while they sound.
    std::vector<double> music = flight_windows(true, false);
    ASSERT_GT(music.size(), fade_windows + 20);
    music.erase(music.begin(), music.begin() + fade_windows);
    std::vector<double> effects = flight_windows(false, true);
    std::erase_if(effects, [](double w) { return w < 1.0; });
    ASSERT_GE(effects.size(), 10u) << "the held fire is heard";
    const double music_db = decibels(music);
    const double effects_db = decibels(effects);
    EXPECT_LE(std::abs(music_db - effects_db), 6.0) << "music " << music_db << " dB, effects " << effects_db << " dB";
}

}  // namespace
