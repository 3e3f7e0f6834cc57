/*
 * Maps between scancodes and SDL key names through a table indexed by scancode. scancode_name
 * indexes the table directly, with empty text for gaps and codes past the end. scancode_from_name
 * scans it in order with ASCII case folding, so a name that appears twice, such as "Return", gives
 * its lower code.
 */
#include "desktop/host/scancodes.hpp"

#include <algorithm>
#include <array>

namespace desktop {

namespace {

// SDL's names by scancode; codes past the table have none. A test holds the
// table to SDL's own.
constexpr auto names = std::to_array<std::string_view>({
    "", "", "", "", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Return", "Escape",
    "Backspace", "Tab", "Space", "-", "=", "[", "]", "\\", "#", ";", "'", "`", ",", ".", "/", "CapsLock", "F1",
    "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "PrintScreen", "ScrollLock", "Pause",
    "Insert", "Home", "PageUp", "Delete", "End", "PageDown", "Right", "Left", "Down", "Up", "Numlock", "Keypad /",
    "Keypad *", "Keypad -", "Keypad +", "Keypad Enter", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5",
    "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad 0", "Keypad .", "", "Application", "Power", "Keypad =",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", "Execute", "Help", "Menu",
    "Select", "Stop", "Again", "Undo", "Cut", "Copy", "Paste", "Find", "Mute", "VolumeUp", "VolumeDown", "", "", "",
    "Keypad ,", "Keypad = (AS400)", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "AltErase", "SysReq", "Cancel", "Clear", "Prior", "Return", "Separator", "Out", "Oper", "Clear / Again",
    "CrSel", "ExSel", "", "", "", "", "", "", "", "", "", "", "", "Keypad 00", "Keypad 000", "ThousandsSeparator",
    "DecimalSeparator", "CurrencyUnit", "CurrencySubUnit", "Keypad (", "Keypad )", "Keypad {", "Keypad }",
    "Keypad Tab", "Keypad Backspace", "Keypad A", "Keypad B", "Keypad C", "Keypad D", "Keypad E", "Keypad F",
    "Keypad XOR", "Keypad ^", "Keypad %", "Keypad <", "Keypad >", "Keypad &", "Keypad &&", "Keypad |", "Keypad ||",
    "Keypad :", "Keypad #", "Keypad Space", "Keypad @", "Keypad !", "Keypad MemStore", "Keypad MemRecall",
    "Keypad MemClear", "Keypad MemAdd", "Keypad MemSubtract", "Keypad MemMultiply", "Keypad MemDivide",
    "Keypad +/-", "Keypad Clear", "Keypad ClearEntry", "Keypad Binary", "Keypad Octal", "Keypad Decimal",
    "Keypad Hexadecimal", "", "", "Left Ctrl", "Left Shift", "Left Alt", "Left GUI", "Right Ctrl", "Right Shift",
    "Right Alt", "Right GUI", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "ModeSwitch", "AudioNext", "AudioPrev", "AudioStop", "AudioPlay", "AudioMute", "MediaSelect",
    "WWW", "Mail", "Calculator", "Computer", "AC Search", "AC Home", "AC Back", "AC Forward", "AC Stop",
    "AC Refresh", "AC Bookmarks", "BrightnessDown", "BrightnessUp", "DisplaySwitch", "KBDIllumToggle",
    "KBDIllumDown", "KBDIllumUp", "Eject", "Sleep", "App1", "App2", "AudioRewind", "AudioFastForward", "SoftLeft",
    "SoftRight", "Call", "EndCall",
});

// Folds only ASCII letters, so the locale never changes a match and other bytes compare as they
// are.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The size check comes first, which also keeps std::equal from reading past b.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

}  // namespace

std::string scancode_name(std::uint32_t scancode) {
    if (scancode >= names.size()) return {};
    return std::string(names[scancode]);
}

std::optional<std::uint32_t> scancode_from_name(std::string_view name) {
    // Names were handed on as C strings, which end at the first NUL.
    name = name.substr(0, name.find('\0'));
    if (name.empty()) return std::nullopt;
    // Because the scan runs upwards, "return" stops at the first "Return", which sits below the
    // later one. Empty table entries cannot match, since the name is not empty by this point.
    for (std::uint32_t code = 0; code < names.size(); ++code) {
        if (same_ignoring_case(names[code], name)) return code;
    }
    return std::nullopt;
}

}  // namespace desktop
