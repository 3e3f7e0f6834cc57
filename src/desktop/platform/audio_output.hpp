#pragma once

#include <memory>
#include <vector>

#include "desktop/host/host.hpp"

namespace desktop::platform {

// Opens the default output device (44100 Hz, signed 16-bit, stereo, 512
// frames a buffer) feeding `mixer`, paused. Throws SDL's error text.
std::unique_ptr<AudioDevice> open_audio_output(std::unique_ptr<audio::Mixer> mixer);
// Starts or pauses playback of a device made by open_audio_output.
void set_audio_paused(AudioDevice& device, bool paused);

}  // namespace desktop::platform
