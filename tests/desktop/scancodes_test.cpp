// The host's key names against SDL's own, which settings files were written
// with: every scancode's name, and every name read back in any letter case.
#include <SDL.h>

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "desktop/host/scancodes.hpp"

namespace {

std::string with_case(std::string text, int (*change)(int)) {
    for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::uint32_t> sdl_code(const std::string& name) {
    const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    return static_cast<std::uint32_t>(code);
}

TEST(ScancodeNames, AreSdlsForEveryScancode) {
    for (std::uint32_t code = 0; code < SDL_NUM_SCANCODES + 8; ++code) {
        const std::string sdl = code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
        ASSERT_EQ(desktop::scancode_name(code), sdl) << code;
        for (const std::string& name : {sdl, with_case(sdl, std::tolower), with_case(sdl, std::toupper)}) {
            ASSERT_EQ(desktop::scancode_from_name(name), sdl_code(name)) << name;
        }
    }
}

TEST(ScancodeNames, ReadBackAsSdlDoes) {
    // A shared name gives the lower scancode; names end at a NUL as C strings do.
    for (const std::string name : {"Return", "return", "", " ", "No Such Key", "Left Ctrl ", "Keypad", "kEyPaD 7"}) {
        EXPECT_EQ(desktop::scancode_from_name(name), sdl_code(name)) << name;
    }
    EXPECT_EQ(desktop::scancode_from_name(std::string_view("Left Ctrl\0junk", 14)), 224u);
    EXPECT_EQ(desktop::scancode_from_name(std::string_view("\0A", 2)), std::nullopt);
    EXPECT_EQ(desktop::scancode_from_name("Return"), 40u);
}

}  // namespace
