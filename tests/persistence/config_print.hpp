#pragma once

#include <ostream>

#include "core/error.hpp"
#include "persistence/config.hpp"

namespace persistence {

// Settings in failure messages: their file text.
inline void PrintTo(const Config& config, std::ostream* out) {
    try {
        *out << "\n" << config.to_toml();
    } catch (const core::Error& error) {
        *out << "(unwritable settings: " << error.what() << ")";
    }
}

}  // namespace persistence
