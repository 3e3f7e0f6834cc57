/*
 * Builds each sound effect from integer waves: oscillators driven by a 32-bit phase, xorshift
 * noise, a one-pole low pass with a sliding cutoff, envelopes, ring modulation, mixing and
 * joining. The helpers take waves by value and return them, so the recipes chain calls. `design`
 * picks a recipe by the name of a sound-table row. `effect_patch` finds the first row whose asset
 * + 4 is the patch, builds that row's wave with the patch number as noise seed, scales it to
 * unsigned bytes and wraps it as a patch at `effect_rate`.
 */
#include "synthetic/demo_sound.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "assets/catalog_names.hpp"
#include "core/error.hpp"
#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/audio_writers.hpp"

namespace synthetic {

namespace {

// Sounds are built in whole numbers only (a full-scale wave spans
// -32768..32767), so the bytes are the same on every machine.
using Wave = std::vector<std::int32_t>;

constexpr std::int32_t full = 32767;
constexpr std::uint32_t rate = effect_rate;

// Truncates: 50 ms at 11025 Hz gives 551250 / 1000 = 551 samples.
std::size_t samples(std::uint32_t ms) { return static_cast<std::size_t>(rate) * ms / 1000; }

enum class Shape { sine, triangle, square, saw };

// A parabola per half cycle: close enough to a sine for effects.
std::int32_t shape_at(Shape shape, std::uint32_t phase) {
    // The phase is a fraction of a cycle in 32 bits, and its top 16 bits give the position within
    // the cycle.
    const auto x = static_cast<std::int32_t>(phase >> 16);  // 0..65535
    switch (shape) {
        case Shape::sine: {
            const std::int32_t p = x & 0x7FFF;
            // `p` runs over one half cycle. The parabola peaks at p = 16384, where 16384 × 16384
            // >> 13 = 32768, which is clamped to `full`.
            const std::int32_t v = std::min(full, (p * (32768 - p)) >> 13);
            return x < 32768 ? v : -v;
        }
        // Rises from -32768 at x = 0 to 32766 at mid-cycle, then falls back to -32767 at x =
        // 65535.
        case Shape::triangle: return x < 32768 ? 2 * x - 32768 : 98303 - 2 * x;
        case Shape::square: return x < 32768 ? full : -full;
        case Shape::saw: return x - 32768;
    }
    return 0;
}

// A wave sliding linearly from `from` to `to` Hz.
Wave tone(Shape shape, std::uint32_t ms, std::uint32_t from, std::uint32_t to) {
    const std::size_t n = samples(ms);
    Wave out(n);
    std::uint32_t phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = shape_at(shape, phase);
        // The frequency steps by i / n, so the last sample is just short of `to`.
        const std::int64_t hz = static_cast<std::int64_t>(from) +
                                (static_cast<std::int64_t>(to) - from) * static_cast<std::int64_t>(i) /
                                    static_cast<std::int64_t>(n);
        // The per-sample increment is hz × 2^32 / rate. At 1000 Hz that is about 389.6 million, a
        // cycle every 11 samples, and unsigned wrap-around restarts the cycle.
        phase += static_cast<std::uint32_t>((static_cast<std::uint64_t>(hz) << 32) / rate);
    }
    return out;
}

// White noise from a fixed xorshift sequence.
Wave noise(std::uint32_t ms, std::uint32_t seed) {
    Wave out(samples(ms));
    // Forces the state odd, hence non-zero, since xorshift from zero stays at zero.
    std::uint32_t s = seed | 1;
    for (auto& v : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The state's top 16 bits, shifted into the signed range -32768..32767.
        v = static_cast<std::int32_t>(s >> 16) - 32768;
    }
    return out;
}

// A one-pole low pass whose cutoff slides from `from` to `to` (in 1/65536
// of the way the output moves toward the input each sample).
Wave lowpass(Wave w, std::int64_t from, std::int64_t to) {
    std::int64_t y = 0;
    const auto n = static_cast<std::int64_t>(w.size());
    for (std::int64_t i = 0; i < n; ++i) {
        // `a` is the step toward the input in 1/65536 units: 65536 copies the input, and 6000
        // moves about 9% of the way each sample.
        const std::int64_t a = from + (to - from) * i / std::max<std::int64_t>(n, 1);
        y += (w[static_cast<std::size_t>(i)] - y) * a / 65536;
        w[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(y);
    }
    return w;
}

// Exponential decay with a time constant of `ms`, after `attack_ms` of
// linear rise.
Wave envelope(Wave w, std::uint32_t attack_ms, std::uint32_t ms) {
    const std::size_t attack = samples(attack_ms);
    // Fixed point with 1 << 30 as unity. After the attack, each sample multiplies `level` by 1 -
    // 1/samples(ms), so it falls to about 1/e after `ms`. With ms = 0 the step is unity and the
    // level drops to zero at once.
    const std::int64_t step = (std::int64_t{1} << 30) / std::max<std::int64_t>(1, static_cast<std::int64_t>(samples(ms)));
    std::int64_t level = std::int64_t{1} << 30;
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::int64_t gain = level;
        // During the attack the gain ramps up from zero and the level does not decay.
        if (i < attack) gain = gain * static_cast<std::int64_t>(i) / static_cast<std::int64_t>(attack);
        w[i] = static_cast<std::int32_t>(w[i] * gain >> 30);
        if (i >= attack) level -= level * step >> 30;
    }
    return w;
}

// An amplitude that swells to the middle and falls again.
Wave swell(Wave w) {
    const auto n = static_cast<std::int64_t>(w.size());
    for (std::int64_t i = 0; i < n; ++i) {
        // Distance to the nearer end, so the gain 2 × up / n rises from 0 to 1 at the middle and
        // falls back.
        const std::int64_t up = std::min(i, n - i);
        w[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(w[static_cast<std::size_t>(i)] * 2 * up / n);
    }
    return w;
}

// A times b, each scaled to full.
Wave ring(const Wave& a, const Wave& b) {
    Wave out(std::min(a.size(), b.size()));
    // Dividing by `full` keeps a product of two full-scale waves within full scale.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int32_t>(std::int64_t{a[i]} * b[i] / full);
    return out;
}

// a + b × gain/256, as long as the longer.
Wave mix(Wave a, const Wave& b, std::int32_t gain) {
    if (a.size() < b.size()) a.resize(b.size());
    // A gain of 256 adds `b` at equal weight. The sum may pass full scale, since `to_bytes`
    // rescales by the peak.
    for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i] * gain / 256;
    return a;
}

Wave then(Wave a, const Wave& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Wave silence(std::uint32_t ms) { return Wave(samples(ms)); }

// Scaled so the loudest sample nearly fills the byte range: the table's
// volume of each sound sets its level in the mix.
Bytes to_bytes(const Wave& w) {
    // Starting at 1 means a silent wave divides by 1 and maps to 128. Otherwise with peak 40000, a
    // sample of -40000 becomes 128 - 124 = 4.
    std::int64_t peak = 1;
    for (const std::int32_t v : w) peak = std::max<std::int64_t>(peak, v < 0 ? -std::int64_t{v} : v);
    constexpr std::int64_t top = 124;
    Bytes out(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) out[i] = static_cast<std::uint8_t>(128 + w[i] * top / peak);
    return out;
}

// ---- The sounds by role ----------------------------------------------------------------

Wave explosion(std::uint32_t ms, std::uint32_t seed, std::int64_t bright, std::uint32_t thump_hz) {
    // The crackle's cutoff falls to an eighth, darkening as it fades over a quarter of the length.
    // The thump is a sine that falls an octave over half the length.
    Wave crackle = envelope(lowpass(noise(ms, seed), bright, bright / 8), 4, ms / 4);
    Wave thump = envelope(tone(Shape::sine, ms / 2, thump_hz, thump_hz / 2), 2, ms / 6);
    return mix(std::move(crackle), thump, 300);
}

Wave shot(Shape shape, std::uint32_t ms, std::uint32_t from, std::uint32_t to, std::uint32_t seed,
          std::int32_t grit) {
    Wave zap = mix(tone(shape, ms, from, to), noise(ms, seed), grit);
    return envelope(std::move(zap), 1, ms / 2);
}

// A triangle with an edge of square: clear without the square's glare.
Wave chime(std::uint32_t ms, std::uint32_t hz) {
    return mix(tone(Shape::triangle, ms, hz, hz), tone(Shape::square, ms, hz, hz), 64);
}

Wave arpeggio(std::initializer_list<std::uint32_t> notes, std::uint32_t ms) {
    Wave out;
    for (const std::uint32_t hz : notes) out = then(std::move(out), envelope(chime(ms, hz), 1, ms));
    // A closing tone an octave above the last note, held three note-lengths.
    const std::uint32_t top = *(notes.end() - 1) * 2;
    return then(std::move(out), envelope(tone(Shape::triangle, ms * 3, top, top), 1, ms));
}

Wave beeps(std::uint32_t count, std::uint32_t high, std::uint32_t low, std::uint32_t ms, std::uint32_t gap) {
    Wave out;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t hz = k % 2 == 0 ? high : low;
        // Starts high and alternates. Each beep decays with a time constant four times its length,
        // so it is cut off rather than faded before its gap.
        out = then(then(std::move(out), envelope(chime(ms, hz), 2, ms * 4)), silence(gap));
    }
    return out;
}

Wave design(std::string_view name, std::uint32_t patch) {
    namespace n = assets::names;
    // The patch number seeds the noise, so rows of different patches crackle differently.
    if (name == n::sound_air_explosion) return explosion(700, patch, 30000, 90);
    if (name == n::sound_air_explosion_2) return explosion(1100, patch, 16000, 60);
    if (name == n::sound_ground_explosion) return explosion(900, patch, 9000, 55);
    if (name == n::sound_crash) {
        return mix(explosion(1000, patch, 20000, 70), envelope(tone(Shape::saw, 700, 180, 40), 5, 300), 120);
    }
    if (name == n::sound_bonus) return arpeggio({1047, 1319, 1568, 2093}, 55);
    if (name == n::sound_door) {
        const Wave clunk = envelope(tone(Shape::square, 50, 95, 70), 1, 20);
        const Wave slide = swell(lowpass(noise(350, patch), 6000, 14000));
        return then(then(clunk, slide), clunk);
    }
    if (name == n::sound_fly_by) return swell(lowpass(noise(1000, patch), 3000, 30000));
    if (name == n::sound_energy_grab) {
        // A 500 ms triangle rising from 300 to 1400 Hz, multiplied by an 18 Hz sine.
        return ring(tone(Shape::triangle, 500, 300, 1400), tone(Shape::sine, 500, 18, 18));  // a wobbling rise
    }
    if (name == n::sound_gun) return shot(Shape::square, 80, 1700, 500, patch, 60);
    if (name == n::sound_jet) {
        const Wave rumble = lowpass(noise(800, patch), 5000, 5000);
        return swell(mix(rumble, tone(Shape::saw, 800, 85, 80), 160));
    }
    if (name == n::sound_laser) return shot(Shape::square, 260, 2400, 350, patch, 0);
    if (name == n::sound_missile) return envelope(lowpass(noise(550, patch), 4000, 24000), 60, 200);
    if (name == n::sound_menu) return envelope(tone(Shape::triangle, 50, 1320, 1320), 1, 15);
    if (name == n::sound_turret) {
        Wave out;
        for (int k = 0; k < 3; ++k) {
            // Three short zaps, each seeded by patch + k so the three differ, with 45 ms of
            // silence after each.
            out = then(then(std::move(out), shot(Shape::square, 28, 560, 480, patch + static_cast<std::uint32_t>(k), 90)),
                       silence(45));
        }
        return out;
    }
    if (name == n::sound_warning) return beeps(4, 988, 740, 85, 35);
    if (name == n::sound_logo_cue) {
        const Wave low_bell = envelope(tone(Shape::sine, 1200, 523, 523), 2, 400);
        const Wave partial = envelope(tone(Shape::sine, 1200, 1444, 1444), 2, 200);
        return mix(low_bell, partial, 150);
    }
    if (name == n::sound_super_shield_hit) {
        const Wave thud = envelope(tone(Shape::sine, 300, 90, 50), 1, 60);
        const Wave metal = envelope(ring(tone(Shape::sine, 300, 620, 620), tone(Shape::sine, 300, 1010, 1010)), 1, 110);
        return mix(thud, metal, 180);
    }
    if (name == n::sound_enemy_shot) return shot(Shape::triangle, 120, 900, 260, patch, 40);
    // The spare rows: a two-note blip of a pitch of their own.
    const std::uint32_t hz = 400 + 60 * (patch % 16);
    return beeps(2, hz, hz * 3 / 2, 60, 20);
}

}  // namespace

Bytes effect_patch(std::uint32_t patch) {
    const auto& rows = legacy_tables::sound_rows;
    // Takes the first matching row in table order, so a patch shared by several rows sounds like
    // the first one's role.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.asset + 4 == patch; });
    if (row == rows.end()) throw core::Error::format("no sound row plays patch {}", patch);
    return sound_patch(effect_rate, to_bytes(design(row->name, patch)));
}

}  // namespace synthetic
