// Key bindings, input sampling and the event table.
#include <array>

#include <gtest/gtest.h>

#include "desktop/host/scancodes.hpp"
#include "desktop/host/shell.hpp"
#include "host_fixture.hpp"

namespace {

using desktop::KeyCode;
using desktop::KeyEvent;
using desktop::Screen;

// These are the scancodes the events below send, alongside literals such as 81 for Down and 18 for
// O.
constexpr std::uint32_t scancode_p = 19;
constexpr std::uint32_t scancode_return = 40;
constexpr std::uint32_t scancode_escape = 41;
constexpr std::uint32_t scancode_right = 79;
constexpr std::uint32_t scancode_left_alt = 226;

// Starts from the default config and overrides only the named bindings.
persistence::Config with(std::map<std::string, std::string> changes) {
    persistence::Config config;
    for (auto& [action, key] : changes) config.bindings[action] = key;
    return config;
}

TEST(Bindings, LabelsAndKeys) {
    struct Case {
        persistence::Config config;
        std::string action;
        std::string label;
    };
    persistence::Config unbound;
    unbound.bindings.erase("fire");
    // By default cycle reads Alt / Shift; once bomb takes Right Shift, cycle's label names each
    // remaining key. An unknown name is shown as it stands, and an erased binding reads unbound.
    const std::array<Case, 6> cases = {{
        {persistence::Config{}, "cycle", "Alt / Shift"},
        {with({{"bomb", "Right Shift"}}), "cycle", "Left Alt / Right Alt / Left Shift"},
        {with({{"cycle", "C"}}), "cycle", "C"},
        {with({{"fire", "No Such Key"}}), "fire", "No Such Key"},
        {unbound, "fire", "unbound"},
        {persistence::Config{}, "fire", "Left Ctrl"},
    }};
    for (const Case& c : cases) EXPECT_EQ(desktop::binding_label(c.config, c.action), c.label) << c.label;
    // An unknown key name never matches, and neither does an event with no scancode.
    EXPECT_FALSE(desktop::binding_matches(with({{"fire", "No Such Key"}}), "fire", 0));
    EXPECT_FALSE(desktop::binding_matches(persistence::Config{}, "fire", std::nullopt));
    EXPECT_TRUE(desktop::binding_matches(persistence::Config{}, "cycle", 229));  // Right Shift
    EXPECT_EQ(desktop::scancode_from_name("left ctrl"), 224u);  // case ignored
}

struct Sampling : ::testing::Test {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    std::array<std::uint8_t, 512> keys{};
    // Every sample uses a 1280 x 720 window and the current keys array.
    desktop::DeviceState devices() {
        desktop::DeviceState state;
        state.keyboard = keys;
        state.window_width = 1280;
        state.window_height = 720;
        return state;
    }
};

TEST_F(Sampling, KeyboardDirectionsAndTheSmokeRunsHeldFire) {
    keys[scancode_right] = 1;
    keys[82] = 1;  // Up
    host.screen = Screen::Flight;
    // Right and Up give +1 and -1. With these flags a flight holds fire and cycle, while on the
    // pause screen fire is off.
    simulation::Input input = desktop::sample_input(host, devices(), true, true, false);
    EXPECT_EQ(input.horizontal, 1);
    EXPECT_EQ(input.vertical, -1);
    EXPECT_TRUE(input.fire);
    EXPECT_TRUE(input.cycle);
    EXPECT_FALSE(input.pointer);
    host.screen = Screen::Paused;
    EXPECT_FALSE(desktop::sample_input(host, devices(), true, false, false).fire);
}

TEST_F(Sampling, MouseMapsTheViewportCornerToMinusSixteen) {
    host.config.control = "mouse";
    host.screen = Screen::Flight;
    // A 4:3 box in a 720-high window is 960 wide, and (1280 - 960) / 2 = 160.
    desktop::DeviceState state = devices();
    state.mouse_x = 160;  // the 4:3 box of 1280 x 720 starts at x 160
    state.mouse_y = 0;
    simulation::Input input = desktop::sample_input(host, state, true, false, false);
    ASSERT_TRUE(input.pointer);
    // The box's top-left corner maps to -16, -16.
    EXPECT_EQ(input.pointer->x, -16);
    EXPECT_EQ(input.pointer->y, -16);
    EXPECT_FALSE(input.fire);  // the left button alone fires, smoke run or not
    state.mouse_x = 0;
    state.window_width = 0;  // minimised: no failure
    EXPECT_TRUE(desktop::sample_input(host, state, false, false, false).pointer);
}

TEST_F(Sampling, StickDeadZoneLetsTheDpadSteer) {
    host.config.control = "controller";
    desktop::DeviceState state = devices();
    // Both stick values fall inside the dead zone, so the d-pad steers up and left, and fire is
    // held.
    state.controller = desktop::ControllerState{8000, -8001, false, false, true, false, true, false};
    simulation::Input input = desktop::sample_input(host, state, false, false, false);
    EXPECT_EQ(input.horizontal, -1);  // the d-pad, the stick being inside its dead zone
    EXPECT_EQ(input.vertical, -1);
    EXPECT_TRUE(input.fire);
}

struct Events : ::testing::Test {
    desktop_test::Fixture fixture;
    desktop::Host host = fixture.host();
    desktop::FrameRequests requests;
    // Each event is dispatched for a 1280 x 720 window, and requests gathers what the frame loop
    // must act on.
    void send(desktop::Event event) { desktop::dispatch(host, event, requests, 1280, 720); }
    static KeyEvent key(KeyCode code, std::uint32_t scancode, bool repeat = false, bool alt = false) {
        return KeyEvent{code, scancode, repeat, alt};
    }
};

TEST_F(Events, RowsOfTheTable) {
    host.screen = Screen::Hangar;
    send(key(KeyCode::Down, 81, true));  // a repeat does nothing
    EXPECT_EQ(host.selection, 0u);
    send(key(KeyCode::Down, 81));
    EXPECT_EQ(host.selection, 1u);
    // A key with no code moves nothing.
    send(KeyEvent{std::nullopt, 81, false, false});
    EXPECT_EQ(host.selection, 1u);
    send(desktop::WheelEvent{1});  // scrolling up moves up
    EXPECT_EQ(host.selection, 0u);
    // A block turns the choice into advice on the status line and keeps the hangar.
    host.blocked_reason = "Slot unreadable";
    send(key(KeyCode::Return, scancode_return));  // a failed choice puts its error on the status line
    EXPECT_EQ(host.status,
              "Slot unreadable. Restore matching mods, load a compatible pilot, or choose New pilot to create a "
              "separate pilot.");
    EXPECT_EQ(host.screen, Screen::Hangar);
    send(desktop::QuitEvent{});
    EXPECT_TRUE(requests.quit);
}

TEST_F(Events, AltReturnTogglesFullscreenOnEveryScreenButAMovieAndEscapePausesAFlight) {
    // A movie takes any key as its end; every other screen toggles and stays.
    for (std::size_t n = 0; n < desktop::screen_count; ++n) {
        const auto screen = static_cast<Screen>(n);
        if (screen == Screen::Movie) continue;
        SCOPED_TRACE(desktop::screen_name(screen));
        host.screen = screen;
        // Each screen flips fullscreen from whatever it was and stays put.
        const bool fullscreen = host.config.fullscreen;
        send(key(KeyCode::Return, scancode_return, false, true));
        EXPECT_NE(host.config.fullscreen, fullscreen);
        EXPECT_EQ(host.screen, screen);
    }
    host.screen = Screen::Title;
    host.config.fullscreen = false;
    // In flight, Alt+Return still toggles, plain Return is ignored, and Escape pauses.
    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    ASSERT_EQ(host.screen, Screen::Flight);
    send(key(KeyCode::Return, scancode_return, false, true));
    EXPECT_TRUE(host.config.fullscreen);
    send(key(KeyCode::Return, scancode_return));  // Return does not choose in flight
    EXPECT_EQ(host.screen, Screen::Flight);
    send(key(KeyCode::Escape, scancode_escape));
    EXPECT_EQ(host.screen, Screen::Paused);
}

TEST_F(Events, AFlightKeyNeverReachesTheMenuKeys) {
    desktop::begin_first_screen(host, content::ContentId::make("base:sector_1_wave_1"), std::nullopt, true);
    // With fire rebound to P, pressing P in flight does not leave the flight.
    host.config.bindings["fire"] = "P";
    send(key(KeyCode::P, scancode_p));
    EXPECT_EQ(host.screen, Screen::Flight);
    // Left Alt asks for a cycle through requests, not a bomb; the Y button asks for the bomb.
    send(key(KeyCode::Other, scancode_left_alt));
    EXPECT_TRUE(requests.cycle);
    EXPECT_FALSE(requests.bomb);
    send(desktop::ButtonEvent{desktop::Button::Y});
    EXPECT_TRUE(requests.bomb);
    // O from flight opens options, which will return to the pause screen rather than the flight.
    send(key(KeyCode::O, 18));
    EXPECT_EQ(host.screen, Screen::Options);
    EXPECT_EQ(host.options_return, Screen::Paused);
}

TEST_F(Events, RebindFlow) {
    host.screen = Screen::Bindings;
    host.pending_rebind = "fire";
    // Escape cancels the pending rebind without leaving the bindings screen or changing fire.
    send(key(KeyCode::Escape, scancode_escape));
    EXPECT_EQ(host.status, "Binding change cancelled");
    EXPECT_EQ(host.screen, Screen::Bindings);  // back was not called
    EXPECT_EQ(host.config.bindings["fire"], "Left Ctrl");

    host.pending_rebind = "fire";
    // A key with no scancode ends the rebind with fire unchanged.
    send(KeyEvent{KeyCode::Other, std::nullopt, false, false});
    EXPECT_FALSE(host.pending_rebind);
    EXPECT_EQ(host.config.bindings["fire"], "Left Ctrl");

    host.pending_rebind = "fire";
    // Right binds, and the status names the action and the key.
    send(key(KeyCode::Right, scancode_right));
    EXPECT_EQ(host.config.bindings["fire"], "Right");
    EXPECT_EQ(host.status, "fire: Right");
    EXPECT_EQ(fixture.profile_files(), 0u);  // preview mode saves nothing
}

TEST_F(Events, ControllerChangesAreHandedToTheLoop) {
    // Controller changes are queued for the loop rather than acted on in dispatch.
    send(desktop::ControllerAdded{2});
    send(desktop::ControllerRemoved{7});
    ASSERT_EQ(requests.added.size(), 1u);
    EXPECT_EQ(requests.added[0].joystick_index, 2);
    EXPECT_EQ(requests.removed[0].instance, 7);
}

TEST(FrameTiming, ElapsedIsCappedAndNeverNegative) {
    // A clock running backwards gives 0, and two seconds is capped at max_frame_ns. With 120,
    // keeps_sample keeps 5 and drops 4 and 119; without a limit, 500 is kept.
    EXPECT_EQ(desktop::elapsed_ns(100, 50), 0u);
    EXPECT_EQ(desktop::elapsed_ns(0, 1000), 1000u);
    EXPECT_EQ(desktop::elapsed_ns(0, 2000000000), desktop::max_frame_ns);
    EXPECT_FALSE(desktop::keeps_sample(4, 120));
    EXPECT_TRUE(desktop::keeps_sample(5, 120));
    EXPECT_FALSE(desktop::keeps_sample(119, 120));
    EXPECT_TRUE(desktop::keeps_sample(500, std::nullopt));
}

}  // namespace
