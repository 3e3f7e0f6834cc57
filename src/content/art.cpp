/*
 * Writes artwork as compact JSON through core::json::Writer, appending to the caller's string,
 * either alone or as a list of placed entries.
 */
#include "content/art.hpp"

#include "content/record_json.hpp"

namespace content {

void Art::serialize(std::string& out) const {
    core::json::Writer writer(out, core::json::Style::Compact);
    core::json::write(writer, *this);
}

std::string Art::to_json() const {
    std::string out;
    serialize(out);
    return out;
}

void write_placed_art_list_json(std::string& out, std::span<const PlacedArt> placed) {
    core::json::Writer writer(out, core::json::Style::Compact);
    writer.begin_array();
    for (const auto& entry : placed) {
        writer.begin_array();
        // entry.art is dereferenced unchecked, so every entry must point at an Art.
        core::json::write(writer, *entry.art);
        writer.integer(entry.x);
        writer.integer(entry.y);
        writer.end_array();
    }
    writer.end_array();
}

}  // namespace content
