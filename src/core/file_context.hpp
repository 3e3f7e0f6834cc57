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
// message, so it reads "{path}: Invalid argument". One that already names
// the path there is left as it is: the file is named once.
template <typename Body>
decltype(auto) with_path(const std::filesystem::path& path, Body&& body) {
    try {
        return body();
    } catch (Error& error) {
        std::string text = path_text(path);
        if (error.message() != text) error.context(std::move(text));
        throw;
    }
}

}  // namespace core
