#pragma once

#include <string>
#include <string_view>

#include "assets/sprite.hpp"
#include "core/json_codec.hpp"

// The JSON form of a sprite, as the scaled-sprite disk cache stores it:
// {"width":W,"height":H,"pixels":[...]} with no whitespace.
namespace assets {

std::string sprite_to_json(const Sprite& sprite);

// Reads an object (keys in any order, each required once, other keys skipped
// with their values) or an array of exactly width, height and pixels; only
// whitespace may follow. Unless the pixels number width x height, fails
// with "sprite of {w}x{h} holds {n} pixels" at the end of the value.
Sprite sprite_from_json(std::string_view text);

}  // namespace assets

template <>
struct core::json::Record<assets::Sprite> {
    using R = assets::Sprite;
    static constexpr std::string_view name = "Sprite";
    static constexpr bool ignore_unknown = true;
    static constexpr auto fields = std::tuple{
        required("width", &R::width),
        required("height", &R::height),
        required("pixels", &R::pixels),
    };
};
