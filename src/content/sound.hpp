#pragma once

#include <cstdint>
#include <string>

#include "content/content_id.hpp"

namespace content {

// A package sound that scripts play by id. The four parameters default to
// those of a simulation sound request.
struct SoundDef {
    ContentId id;
    std::string name;
    // Relative to the owning namespace's root.
    std::string file;
    std::int32_t volume = 127;
    std::int32_t pan = 127;
    std::int32_t pitch = 128;
    std::uint32_t priority = 1;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static SoundDef deserialize(core::json::Reader& reader);

    friend bool operator==(const SoundDef&, const SoundDef&) = default;
};

// A package music track: a MUS score that missions name by id.
struct MusicDef {
    ContentId id;
    std::string name;
    // Relative to the owning namespace's root.
    std::string file;
    bool looping = true;

    // The free-form value of every field; the record read from a JSON
    // object or from the array of its values.
    core::json::Value serialize() const;
    static MusicDef deserialize(core::json::Reader& reader);

    friend bool operator==(const MusicDef&, const MusicDef&) = default;
};

}  // namespace content
