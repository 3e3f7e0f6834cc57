#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Emulation of the YMF262 FM synthesis chip, sample by sample at its native
// rate, in integer arithmetic only: the same register writes at the same
// native sample positions give the same output bit for bit.
//
// The chip is plain caller-owned state; every field is public so that the
// owner and the tests can inspect it. Only the operations below change it.
namespace audio::opl3 {

inline constexpr std::uint32_t native_rate = 49716;
inline constexpr std::size_t slot_count = 36;
inline constexpr std::size_t channel_count = 18;
// Two sources per slot (output, feedback input) and one constant zero.
inline constexpr std::size_t source_count = 2 * slot_count + 1;
inline constexpr std::uint8_t zero_source = 2 * slot_count;
inline constexpr std::size_t write_queue_size = 1024;
inline constexpr std::uint16_t max_level = 511;

enum class Stage : std::uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3 };

enum class ChannelKind : std::uint8_t { TwoOperator = 0, FourOperatorFirst = 1, FourOperatorSecond = 2, Rhythm = 3 };

// Key bits of a slot: a slot is keyed while any is set.
inline constexpr std::uint8_t key_channel = 1;
inline constexpr std::uint8_t key_rhythm = 2;

constexpr std::uint8_t output_source(std::size_t slot) { return static_cast<std::uint8_t>(2 * slot); }
constexpr std::uint8_t feedback_source(std::size_t slot) { return static_cast<std::uint8_t>(2 * slot + 1); }

// Padded to a power-of-two size: slot addressing stays cheap in the sample loop.
struct alignas(128) Slot {
    std::uint8_t number = 0;
    std::uint8_t channel = 0;
    std::uint8_t modulation = zero_source;  // index into the output sources
    bool tremolo = false;
    bool vibrato = false;
    bool sustain = false;
    bool key_scale_rate = false;
    std::uint8_t multiple = 0;
    std::uint8_t key_scale_level = 0;
    std::uint8_t total_level = 0;
    std::uint8_t attack_rate = 0;
    std::uint8_t decay_rate = 0;
    std::uint8_t sustain_level = 0;  // register value 15 is kept as 31
    std::uint8_t release_rate = 0;
    std::uint8_t waveform = 0;
    std::uint8_t key = 0;
    Stage stage = Stage::Release;
    std::uint16_t level = max_level;  // attenuation, 0 loudest
    std::uint16_t envelope_output = max_level;
    std::uint16_t static_attenuation = 0;
    std::uint8_t key_scale_attenuation = 0;
    std::uint8_t key_scale = 0;
    std::array<std::uint8_t, 4> rate_high{};  // by Stage
    std::array<std::uint8_t, 4> rate_low{};
    std::uint8_t rate_nonzero = 0;  // bit n: stage n's register rate is not 0
    std::uint32_t phase = 0;
    std::uint32_t phase_increment = 0;
    std::array<std::uint32_t, 8> vibrato_increments{};
    bool phase_reset = false;
    std::uint16_t phase_output = 0;
    std::int16_t previous_output = 0;
};

struct Channel {
    std::uint8_t number = 0;
    std::array<std::uint8_t, 2> slots{};
    std::optional<std::uint8_t> partner;
    std::array<std::uint8_t, 4> taps{zero_source, zero_source, zero_source, zero_source};
    std::uint16_t f_number = 0;
    std::uint8_t block = 0;
    std::uint8_t key_scale = 0;
    std::uint8_t feedback = 0;
    std::uint8_t connection = 0;
    // Bit 3: wired by the partner; bit 2: four-operator; bits 0-1: connections.
    std::uint8_t algorithm = 0;
    ChannelKind kind = ChannelKind::TwoOperator;
    // A feeds the left output, B the right; C and D are kept but feed nothing.
    std::array<std::uint16_t, 4> masks{0xFFFF, 0xFFFF, 0, 0};
    std::uint8_t pass_flags = 3;  // bit 0: first (left) pass, bit 1: second (right)
};

// Address of an operator register (base 0x20, 0x40, 0x60, 0x80 or 0xE0) for
// slot 0..35: six slots per group of eight offsets, 18 slots per bank.
constexpr std::uint16_t operator_address(std::uint16_t base, std::size_t slot) {
    const std::size_t in_bank = slot % 18;
    return static_cast<std::uint16_t>((slot / 18) * 0x100 + base + (in_bank / 6) * 8 + in_bank % 6);
}

// Address of a channel register (base 0xA0, 0xB0 or 0xC0) for channel 0..17.
constexpr std::uint16_t channel_address(std::uint16_t base, std::size_t channel) {
    return static_cast<std::uint16_t>((channel / 9) * 0x100 + base + channel % 9);
}

struct Frame {
    std::int16_t left = 0;
    std::int16_t right = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

struct QueuedWrite {
    std::uint64_t time = 0;     // native sample number
    std::uint16_t reg = 0;      // address | pending_bit while pending
    std::uint8_t value = 0;
};

inline constexpr std::uint16_t pending_bit = 0x200;

struct Chip {
    // The output rate must give a positive resampling ratio (at least 49 Hz
    // and below 4194304 Hz); anything else throws core::Error.
    explicit Chip(std::uint32_t output_rate);

    // Applies a register write (address 0x000..0x1FF) at once. Unassigned and
    // out-of-range addresses are ignored.
    void write_reg(std::uint16_t address, std::uint8_t value);
    // Queues a write to act in native time, at least two native samples after
    // the previous queued write.
    void write_reg_buffered(std::uint16_t address, std::uint8_t value);
    // One frame at the output rate, linearly resampled. Never allocates.
    Frame generate_resampled();
    // One native sample: (left of this sample, right of the one before).
    Frame native_sample();

    // Operator engine.
    void process_slot(std::size_t slot);
    void phase_generate(std::size_t slot);
    void phase_update_inc(std::size_t slot);
    void envelope_update_ksl(std::size_t slot);
    void envelope_update_rate(std::size_t slot);
    void advance_counters();

    // Channels and wiring.
    std::int32_t mix(unsigned pass) const;
    void channel_key_on(std::size_t channel);
    void channel_key_off(std::size_t channel);
    void channel_set_4op(std::uint8_t value);
    void channel_write_a0(std::size_t channel, std::uint8_t value);
    void channel_write_b0(std::size_t channel, std::uint8_t value);
    void channel_write_c0(std::size_t channel, std::uint8_t value);
    void channel_setup_alg(std::size_t channel);
    void channel_update_alg(std::size_t channel);
    void rhythm_update();
    void drain_queue();

    std::array<Slot, slot_count> slots{};
    std::array<Channel, channel_count> channels{};
    std::array<std::int16_t, source_count> sources{};

    bool opl3_mode = false;
    bool note_select = false;
    std::uint8_t rhythm = 0;  // bit 5: rhythm mode; bits 0-4: drum keys
    std::uint16_t sample_counter = 0;
    std::uint8_t tremolo_position = 0;
    std::uint8_t tremolo = 0;
    std::uint8_t tremolo_shift = 4;
    std::uint8_t vibrato_position = 0;
    std::uint8_t vibrato_shift = 1;
    std::uint64_t envelope_timer = 0;  // 36 bits used
    bool envelope_overflow = false;
    bool envelope_phase = false;
    std::uint8_t envelope_timer_shift = 0;
    std::uint32_t noise = 1;
    // Phase bits shared by the hi-hat (slot 13) and top cymbal (slot 17).
    bool hh2 = false, hh3 = false, hh7 = false, hh8 = false, tc3 = false, tc5 = false;

    std::int32_t mix_a = 0;
    std::int32_t mix_b = 0;
    Frame current{};
    Frame previous{};
    std::int32_t ratio = 0;
    std::int32_t position = 0;

    std::array<QueuedWrite, write_queue_size> queue{};
    std::uint16_t queue_read = 0;
    std::uint16_t queue_write = 0;
    std::uint64_t last_scheduled = 0;
    std::uint64_t queue_counter = 0;

private:
    void update_channel_slots(std::size_t channel);
    void copy_to_partner(std::size_t channel, bool with_block);
    void key_channel_slots(std::size_t channel, bool on);
};

}  // namespace audio::opl3
