// A movie of the synthetic movie data, with a few entries damaged (see
// damaged_data.hpp), loaded and played. Loading succeeds or fails with
// core::Error. A loaded movie is loaded twice and played along two ways: one
// copy advances by the input's elapsed times, the other by the same times cut
// in two; both must then agree in everything they show and queue, since the
// ticks a stretch of time makes never depend on how it is cut. The picture
// stays 320 x 200, the clip index never goes back, and a finished movie queues
// nothing more.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "check.hpp"
#include "cinematics/cinematic.hpp"
#include "core/error.hpp"
#include "damaged_data.hpp"
#include "synthetic/movie_data.hpp"

namespace {

using cinematics::Cinematic;

constexpr std::int32_t screen_width = 320;
constexpr std::int32_t screen_height = 200;

struct Fixture {
    synthetic::GameData written = synthetic::MovieData().write();
    DamagedData data{written};
    assets::Palette game{};

    Fixture() {
        for (std::size_t i = 0; i < game.size(); ++i) game[i] = static_cast<std::uint8_t>(i * 7);
    }
};

void check_same(const Cinematic& a, const Cinematic& b, const assets::Palette& game) {
    check(a.picture().width == screen_width && a.picture().height == screen_height);
    check(a.picture().pixels == b.picture().pixels && a.audio_events() == b.audio_events() && a.music() == b.music() &&
          a.state() == b.state() && a.counter() == b.counter() && a.clip_index() == b.clip_index() &&
          a.frame_index() == b.frame_index() && a.repeat_count() == b.repeat_count() &&
          a.tick_accumulator() == b.tick_accumulator() && a.tick_count() == b.tick_count() &&
          a.next_sound_tick() == b.next_sound_tick() && a.rng() == b.rng());
    check(a.palette(game) == b.palette(game));
}

std::uint64_t elapsed(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return 0;
    case 1: return in.ConsumeIntegral<std::uint64_t>();
    case 2: return 14285715;  // one tick
    default: return in.ConsumeIntegralInRange<std::uint64_t>(0, cinematics::nanoseconds_per_second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    FuzzedDataProvider in(data, size);
    fixture.data.damage(in, 3);
    const auto kind = static_cast<cinematics::CinematicKind>(in.ConsumeIntegralInRange(0, 4));
    const auto ending = in.ConsumeIntegral<std::uint8_t>();

    std::optional<Cinematic> whole;
    std::optional<Cinematic> cut;
    try {
        const assets::Catalog catalog = assets::Catalog::open(fixture.data.root());
        whole.emplace(Cinematic::load(catalog, kind, ending));
        cut.emplace(Cinematic::load(catalog, kind, ending));
    } catch (const core::Error&) {
        return 0;
    }
    check(!whole->clips().empty());
    check_same(*whole, *cut, fixture.game);

    for (int n = in.ConsumeIntegralInRange(1, 80); n > 0 && in.remaining_bytes() > 0; --n) {
        const std::uint64_t clip = whole->clip_index();
        const bool done = whole->done();
        const std::size_t events = whole->audio_events().size(), music = whole->music().size();
        const std::uint64_t time = elapsed(in);
        whole->advance(time);
        if (time <= cinematics::nanoseconds_per_second) {
            const std::uint64_t first = in.ConsumeIntegralInRange<std::uint64_t>(0, time);
            cut->advance(first);
            cut->advance(time - first);
        } else {
            cut->advance(time);
        }
        check_same(*whole, *cut, fixture.game);
        check(whole->clip_index() >= clip);
        if (done) check(whole->done() && whole->audio_events().size() == events && whole->music().size() == music);
        if (in.ConsumeBool()) {
            check(whole->take_audio_events() == cut->take_audio_events());
            check(whole->take_music() == cut->take_music());
        }
    }
    return 0;
}
