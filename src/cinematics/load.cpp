#include <algorithm>

#include <fmt/format.h>

#include "assets/catalog_names.hpp"
#include "audio/mus_score.hpp"
#include "cinematics/cinematic.hpp"
#include "core/error.hpp"
#include "core/wrapping.hpp"
#include "sound/sound_bank.hpp"

namespace cinematics {

namespace {

// An animation's frames: the entries from its first frame's id on, the first
// with its fill byte. Every frame is read and decoded, a dropped last one too.
std::vector<DeltaFrame> read_animation(const assets::Catalog& catalog, const ClipSpec& row, std::uint32_t first,
                                       std::uint64_t& total) {
    std::vector<DeltaFrame> frames;
    frames.reserve(row.frame_count);
    for (std::uint32_t n = 0; n < row.frame_count; ++n) {
        const std::vector<std::uint8_t> bytes = catalog.read(core::wrapping_add(first, n));
        total += bytes.size();
        if (total > max_animation_bytes) throw core::Error("cinematic exceeds 32 MiB");
        frames.push_back(core::with_context([&] { return fmt::format("{} frame {}", row.name, n); },
                                            [&] { return DeltaFrame::decode(bytes, n == 0); }));
    }
    if (row.drop_last && !frames.empty()) frames.pop_back();
    return frames;
}

// A still picture as one frame: fill 0 and one span of the whole screen, its
// transparent pixels shown as entry 255.
DeltaFrame still_frame(const assets::Catalog& catalog, std::uint32_t id) {
    const assets::Sprite sprite = assets::Sprite::decode(catalog.read(id));
    if (sprite.width != picture_width || sprite.height != picture_height) {
        throw core::Error("opening logo requires 320x200 canvas");
    }
    Span span{0, std::vector<std::uint8_t>(picture_pixels)};
    std::transform(sprite.pixels.begin(), sprite.pixels.end(), span.pixels.begin(),
                   [](std::uint16_t v) { return static_cast<std::uint8_t>(std::min<std::uint16_t>(v, 255)); });
    DeltaFrame frame;
    frame.fill = 0;
    frame.spans.push_back(std::move(span));
    return frame;
}

// The publisher logo stays until its music has played: one tick past the
// score's last frame, at least 120.
std::uint32_t publisher_logo_length(const assets::Catalog& catalog) {
    const audio::MusScore score =
        audio::MusScore::decode(catalog.read(catalog.id(assets::names::publisher_logo_score)));
    if (score.frames.empty()) return publisher_logo_ticks;
    // Deliberate: the sum wraps at 32 bits, so a last time of 4294967295
    // gives the shortest stay.
    return std::max(core::wrapping_add(score.frames.back().time, std::uint32_t{1}), publisher_logo_ticks);
}

BackgroundSound background_sound(const assets::Catalog& catalog, sound::SoundBank& bank, std::size_t row) {
    std::uint32_t rng = 0;
    const std::optional<simulation::SoundEvent> request = sound(row, 127, rng);
    if (!request) throw core::Error::format("unknown cinematic background sound {}", row);
    const audio::DigitalSample sample = bank.original(catalog, request->asset);
    return {*request, std::max<std::uint64_t>(sample.duration_ticks(request->pitch, ticks_per_second), 1)};
}

}  // namespace

Cinematic Cinematic::load(const assets::Catalog& catalog, CinematicKind kind, std::uint8_t ending) {
    const std::vector<ClipSpec> rows = movie_clips(kind, ending);
    return load_clips(catalog, rows);
}

Cinematic Cinematic::load_clips(const assets::Catalog& catalog, std::span<const ClipSpec> rows) {
    std::vector<Clip> clips;
    clips.reserve(rows.size());
    std::uint64_t animation_bytes = 0;
    sound::SoundBank bank;
    for (const ClipSpec& row : rows) {
        Clip clip{row, {}, std::nullopt, std::nullopt};
        const std::uint32_t id = catalog.id(row.name);
        if (!row.palette) {
            clip.frames = read_animation(catalog, row, id, animation_bytes);
        } else {
            clip.frames.push_back(still_frame(catalog, id));
            if (row.name == assets::names::clip_publisher_logo) {
                clip.spec.ticks_per_frame = publisher_logo_length(catalog);
            }
            clip.palette = assets::decode_palette(catalog.read(catalog.id(*row.palette)));
        }
        // Only a clip list other than the game's can come out empty.
        if (clip.frames.empty()) throw core::Error::format("cinematic clip {} has no frames", row.name);
        if (row.sound) clip.sound = background_sound(catalog, bank, *row.sound);
        clips.push_back(std::move(clip));
    }
    Cinematic cinematic(std::move(clips));
    cinematic.begin();
    return cinematic;
}

Cinematic::Cinematic(std::vector<Clip> clips)
    : picture_(assets::Sprite::blank(picture_width, picture_height)), clips_(std::move(clips)) {}

}  // namespace cinematics
