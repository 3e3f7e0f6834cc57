/*
 * Wraps a mixer in an audio device. The local device guards mixing with one mutex that `pull`
 * holds for each buffer it fills, and that `lock` and `unlock` expose so callers can keep mixing
 * from running while they hold it.
 */
#include <mutex>

#include "desktop/host/host.hpp"

namespace desktop {

AudioDevice::AudioDevice(std::unique_ptr<audio::Mixer> mixer) : mixer_(std::move(mixer)) {}
AudioDevice::~AudioDevice() = default;

struct LocalAudioDevice::State {
    std::mutex mutex;
};

LocalAudioDevice::LocalAudioDevice(std::unique_ptr<audio::Mixer> mixer)
    : AudioDevice(std::move(mixer)), state_(std::make_unique<State>()) {}
LocalAudioDevice::~LocalAudioDevice() = default;

void LocalAudioDevice::pull(std::span<std::int16_t> buffer) {
    // The guard is held for the whole mix, so a caller holding `lock` blocks the next buffer until
    // it calls `unlock`.
    std::lock_guard guard(state_->mutex);
    mixer().mix(buffer);
}

void LocalAudioDevice::lock() { state_->mutex.lock(); }
void LocalAudioDevice::unlock() { state_->mutex.unlock(); }

}  // namespace desktop
