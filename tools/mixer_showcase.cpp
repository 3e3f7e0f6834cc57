// Writes two seconds of the mixer playing the synthetic showcase score and
// tones (the capture the golden test pins) to the WAV file named on the
// command line.
#include <cstdio>
#include <exception>
#include <fstream>

#include "synthetic/audio_showcase.hpp"
#include "tool_main.hpp"

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUT.wav", [](const char* file) {
        const synthetic::Bytes wav = synthetic::showcase_capture();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!out) throw std::runtime_error("cannot write the WAV file");
    });
}
