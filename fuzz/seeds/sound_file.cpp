// Sound patches and WAV files of 8 and 16 bits, mono and stereo, with an
// extra chunk before the data.
#include "seeds.hpp"
#include "synthetic/audio_writers.hpp"

namespace fuzz_seeds {

void seeds_sound_file(Seeds& seeds) {
    using namespace synthetic;
    seeds.add(sound_patch(11025, {128, 200, 60, 128}));
    seeds.add(wav_file({}, {128, 129, 127, 255, 0}));
    seeds.add(wav_file({.channels = 2, .rate = 22050, .bits = 16}, Bytes(16, 0x40)));
    seeds.add(riff_wave({wav_chunk("fmt ", WavFormat{}.payload()), wav_chunk("LIST", {1, 2, 3}),
                         wav_chunk("data", {1, 2, 3, 4})}));
}

}  // namespace fuzz_seeds
