#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "synthetic/bytes.hpp"
#include "synthetic/game_data.hpp"

// A synthetic catalog of the game's movies: every animation, the two logo
// pictures with their palettes, the publisher-logo score and the jet sound's
// patch. Tests change the description and `write()` it into a fresh
// directory.
namespace synthetic {

// Frame n of a synthetic animation, 320 x 200: the first frame (n = 0) fills
// the picture with sky and draws the ground; every frame moves a ship 8
// pixels to the right (clearing where it was) and writes n at pixel 0 and
// `tag` at pixel 1, so a test reads which frame of which animation shows.
Bytes movie_frame(std::uint32_t n, std::uint8_t tag);

// A raw 320 x 200 picture of rings around the centre, every index from 0 to
// 255 present.
Bytes logo_picture(std::int32_t width, std::int32_t height);

// A MUS score whose last frame is at `last_time` ticks.
Bytes score_lasting(std::uint32_t last_time);

struct MovieData {
    // The animations by the name of their first frame, in catalog order,
    // with the frames each movie reads.
    struct Animation {
        std::string name;
        std::uint32_t frames = 0;
    };
    std::vector<Animation> animations;
    // Replaces the bytes of frame n of an animation, by (name, n).
    std::map<std::pair<std::string, std::uint32_t>, Bytes> frames;
    Bytes publisher_logo;
    Bytes developer_logo;
    Bytes publisher_palette;
    Bytes developer_palette;
    Bytes publisher_score;
    // Digital sound patches by catalog id; a table row's patch sits four
    // entries after its asset, so the jet's (149) is at 153.
    std::map<std::uint32_t, Bytes> sounds;
    // Entry names left out of the catalog.
    std::set<std::string> missing;

    MovieData();

    // Catalog id of an animation's first frame (its frames follow) and its
    // tag, the animation's place in `animations` plus 1.
    std::uint32_t first_id(std::string_view name) const;
    std::uint8_t tag(std::string_view name) const;
    // The bytes of all frames of an animation as written.
    std::uint64_t animation_bytes(std::string_view name) const;

    GameData write() const;
    // Adds the entries to `data` with every catalog id but the sounds'
    // raised by `offset`, beside other game data.
    void write_into(GameData& data, std::uint32_t offset) const;

private:
    Bytes frame_bytes(const Animation& animation, std::uint32_t n) const;
};

}  // namespace synthetic
