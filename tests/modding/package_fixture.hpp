#pragma once

#include <filesystem>
#include <string>

#include "core/read_file.hpp"
#include "support/failure.hpp"
#include "synthetic/game_data.hpp"
#include "synthetic/mod_package.hpp"

// Shared by the package, manifest and discovery tests.
namespace package_test {

inline const std::string kNoFile = core::system_message(ENOENT);

// The manifest of the package the golden hashes are taken from.
inline const std::string kHelloManifest = synthetic::mod_manifest("hello", "Hello");

}  // namespace package_test
