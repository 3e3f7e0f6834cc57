#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/error.hpp"
#include "core/text.hpp"

// How a failure names the file it concerns: the operating system's reason
// alone ("Invalid argument") tells a player nothing about which file.
namespace core {

// A path as message text; whatever is not UTF-8 shows as U+FFFD.
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// Runs `body`; a core::Error escaping it gains the path as its outermost
// message, so it reads "{path}: Invalid argument".
template <typename Body>
decltype(auto) with_path(const std::filesystem::path& path, Body&& body) {
    return with_context([&] { return path_text(path); }, std::forward<Body>(body));
}

}  // namespace core
