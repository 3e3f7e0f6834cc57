// Construction, the order of one native sample with its two mixing passes,
// resampling to the output rate and the delayed write queue.
#include <algorithm>

#include "audio/opl3/chip.hpp"
#include "core/error.hpp"

namespace audio::opl3 {
namespace {

// First slot of each channel; the second is three slots further.
constexpr std::array<std::uint8_t, channel_count> first_slot = {0,  1,  2,  6,  7,  8,  12, 13, 14,
                                                                18, 19, 20, 24, 25, 26, 30, 31, 32};

}  // namespace

Chip::Chip(std::uint32_t output_rate) {
    // The product wraps in 32 bits like the rest of the chip's arithmetic; a
    // zero ratio would stall the resampler, so it is refused.
    // Deliberate: the ratio is truncated (908 at 44100 Hz, not 908.3), so
    // every output frame advances slightly too far and music plays about
    // 0.035 % sharp.
    const std::uint32_t steps = (output_rate * 1024u) / native_rate;
    if (steps == 0) {
        throw core::Error::format("FM chip output rate {} Hz gives no resampling step", output_rate);
    }
    ratio = static_cast<std::int32_t>(steps);

    for (std::size_t i = 0; i < slot_count; ++i) slots[i].number = static_cast<std::uint8_t>(i);
    for (std::size_t c = 0; c < channel_count; ++c) {
        Channel& ch = channels[c];
        ch.number = static_cast<std::uint8_t>(c);
        ch.slots = {first_slot[c], static_cast<std::uint8_t>(first_slot[c] + 3)};
        const std::size_t in_bank = c % 9;
        if (in_bank < 6) ch.partner = static_cast<std::uint8_t>(in_bank < 3 ? c + 3 : c - 3);
        for (const std::uint8_t slot : ch.slots) slots[slot].channel = static_cast<std::uint8_t>(c);
        channel_setup_alg(c);
    }
}

Frame Chip::generate_resampled() {
    while (position >= ratio) {
        previous = current;
        current = native_sample();
        position -= ratio;
    }
    const auto lerp = [&](std::int32_t from, std::int32_t to) {
        return static_cast<std::int16_t>((from * (ratio - position) + to * position) / ratio);
    };
    const Frame out{lerp(previous.left, current.left), lerp(previous.right, current.right)};
    position += 1024;
    return out;
}

void Chip::write_reg_buffered(std::uint16_t address, std::uint8_t value) {
    if (address > 0x1FF) return;
    QueuedWrite& entry = queue[queue_write];
    if ((entry.reg & pending_bit) != 0) {
        // The queue has wrapped onto an unapplied write: apply it now and
        // move native time forward to it.
        write_reg(entry.reg & 0x1FF, entry.value);
        queue_read = static_cast<std::uint16_t>((queue_write + 1) % write_queue_size);
        queue_counter = entry.time;
    }
    entry.reg = static_cast<std::uint16_t>(address | pending_bit);
    entry.value = value;
    entry.time = std::max(last_scheduled + 2, queue_counter);
    last_scheduled = entry.time;
    queue_write = static_cast<std::uint16_t>((queue_write + 1) % write_queue_size);
}

void Chip::drain_queue() {
    while (true) {
        QueuedWrite& entry = queue[queue_read];
        if ((entry.reg & pending_bit) == 0 || entry.time > queue_counter) break;
        entry.reg = static_cast<std::uint16_t>(entry.reg & ~pending_bit);
        write_reg(entry.reg & 0x1FF, entry.value);
        queue_read = static_cast<std::uint16_t>((queue_read + 1) % write_queue_size);
    }
}

}  // namespace audio::opl3
