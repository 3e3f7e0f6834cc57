/*
 * Plays the mixer through SDL's default output device. SDL calls `feed` on its own audio thread
 * with the mixer as user data, and the mixer fills each buffer. `lock` and `unlock` use SDL's
 * device lock to keep other threads out of the mixer while a buffer is being filled.
 */
#include "desktop/platform/audio_output.hpp"

#include "desktop/platform/sdl_objects.hpp"

namespace desktop::platform {

namespace {

constexpr int output_rate = 44100;
constexpr Uint16 buffer_frames = 512;

void feed(void* userdata, Uint8* stream, int length) {
    auto* mixer = static_cast<audio::Mixer*>(userdata);
    // `length` is in bytes; halving it gives interleaved 16-bit samples. 512 frames of stereo are
    // 2048 bytes, or 1024 samples.
    mixer->mix(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(length) / 2));
}

class SdlAudioDevice final : public AudioDevice {
public:
    explicit SdlAudioDevice(std::unique_ptr<audio::Mixer> owned) : AudioDevice(std::move(owned)) {
        SDL_AudioSpec wanted{};
        wanted.freq = output_rate;
        wanted.format = AUDIO_S16LSB;
        wanted.channels = 2;
        wanted.samples = buffer_frames;
        wanted.callback = feed;
        // Points at the mixer the base class owns, so that mixer must outlive the open device.
        wanted.userdata = &mixer();
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the device wants.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        // SDL returns device id 0 on failure.
        if (device_ == 0) sdl_failed();
    }
    // The device stops before the mixer it feeds from dies.
    ~SdlAudioDevice() override { SDL_CloseAudioDevice(device_); }

    void pause(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

private:
    void lock() override { SDL_LockAudioDevice(device_); }
    void unlock() override { SDL_UnlockAudioDevice(device_); }
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> open_audio_output(std::unique_ptr<audio::Mixer> mixer) {
    return std::make_unique<SdlAudioDevice>(std::move(mixer));
}

void set_audio_paused(AudioDevice& device, bool paused) {
    // A device of any other type is left as it is.
    if (auto* sdl = dynamic_cast<SdlAudioDevice*>(&device)) sdl->pause(paused);
}

}  // namespace desktop::platform
