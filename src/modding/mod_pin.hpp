#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_codec.hpp"

// Which exact package a pilot was played with. A plain data header with an
// inline JSON codec: pilot records read and write pins without linking the
// mod package library.
namespace modding {

struct ModPin {
    std::string id;       // the mod id, its namespace
    std::string version;  // the manifest's version as written there
    std::string hash;     // the package content hash, 64 lowercase hex digits

    friend bool operator==(const ModPin&, const ModPin&) = default;
};

}  // namespace modding

// An object of "id", "version" and "hash" (any order, each required, other
// keys skipped with their values) or an array of the three strings in that
// order. Reading checks form only: texts are taken as they are.
template <>
struct core::json::Record<modding::ModPin> {
    static constexpr std::string_view name = "ModPin";
    static constexpr auto fields = std::tuple{
        core::json::required("id", &modding::ModPin::id),
        core::json::required("version", &modding::ModPin::version),
        core::json::required("hash", &modding::ModPin::hash),
    };
    static constexpr bool ignore_unknown = true;
};

namespace modding {

// The key, then the pins as an array in the writer's style: one pretty pin
// per element, "[]" when empty. How a pilot file stores its pins.
inline void write_pin_list_entry_pretty(core::json::Writer& writer, std::string_view key,
                                        const std::vector<ModPin>& pins) {
    core::json::write_entry(writer, key, pins);
}

// "[" compact pins separated by "," "]", no white space: a text that changes
// whenever the pins do, for cache keys.
inline std::string write_pin_list_json(const std::vector<ModPin>& pins) { return core::json::to_compact(pins); }

// A JSON array of pins, read in order; anything else is the reader's type error.
inline std::vector<ModPin> read_pin_list_json(core::json::Reader& reader) {
    return core::json::read<std::vector<ModPin>>(reader);
}

// The same list as an element of a record written in array form.
inline std::vector<ModPin> read_pin_list_element_json(core::json::Reader& reader) {
    return read_pin_list_json(reader);
}

}  // namespace modding
