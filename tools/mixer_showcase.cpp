// Writes two seconds of the mixer playing the synthetic showcase score and
// tones (the capture the golden test pins) to the WAV file named on the
// command line.
#include <cstdio>
#include <exception>
#include <fstream>

#include "support/audio_showcase.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
        return 2;
    }
    try {
        const test_support::Bytes wav = test_support::showcase_capture();
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!out) throw std::runtime_error("cannot write the WAV file");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
