#pragma once

#include <string>

#include "core/error.hpp"

// The text of the core::Error that `body` throws, or "ok" when it returns.
template <typename Body>
std::string failure_of(Body&& body) {
    try {
        body();
    } catch (const core::Error& error) {
        return error.what();
    }
    return "ok";
}
