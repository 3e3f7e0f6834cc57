#pragma once

// A property a fuzz target checks: a broken one stops the run as a crash.
inline void check(bool condition) {
    if (!condition) __builtin_trap();
}
