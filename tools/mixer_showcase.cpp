// With OUT.wav: writes two seconds of the mixer playing the synthetic
// showcase score and tones (the capture the golden test pins). With a
// folder: writes the demo's music there, every score for a loop and a bit
// (menu.wav, hangar.wav, intro.wav, death.wav, flight-1.wav ...), and
// every row of the sound table as a flight plays it (effect-NN-NAME.wav).
// With FILE.mus: writes FILE.wav, the score played on the demo's bank.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "legacy_tables/legacy_tables.hpp"
#include "synthetic/audio_showcase.hpp"
#include "synthetic/demo_music.hpp"
#include "tool_main.hpp"

namespace {

void write(const std::filesystem::path& file, const synthetic::Bytes& wav) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void write_demo(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    constexpr std::uint32_t seconds = 24;
    write(folder / "menu.wav", synthetic::demo_score_capture(synthetic::menu_theme(), seconds));
    write(folder / "hangar.wav", synthetic::demo_score_capture(synthetic::hangar_theme(), seconds));
    write(folder / "intro.wav", synthetic::demo_score_capture(synthetic::intro_theme(), seconds));
    write(folder / "death.wav", synthetic::demo_score_capture(synthetic::death_theme(), seconds));
    for (std::size_t n = 1; n <= 8; ++n) {
        write(folder / fmt::format("flight-{}.wav", n), synthetic::demo_score_capture(synthetic::flight_theme(n), seconds));
    }
    for (std::size_t row = 0; row < legacy_tables::sound_rows.size(); ++row) {
        std::string name(legacy_tables::sound_rows[row].name);
        name = name.substr(0, name.find('.'));
        write(folder / fmt::format("effect-{:02}-{}.wav", row, name), synthetic::demo_effect_capture(row));
    }
}

}  // namespace

int main(int argc, char** argv) {
    return tool_main(argc, argv, "OUT.wav|FOLDER|SCORE.mus", [](const char* target) {
        const std::filesystem::path path(target);
        if (path.extension() == ".wav") {
            write(path, synthetic::showcase_capture());
        } else if (path.extension() == ".mus" || path.extension() == ".MUS") {
            std::ifstream in(path, std::ios::binary);
            const synthetic::Bytes score((std::istreambuf_iterator<char>(in)), {});
            if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
            write(std::filesystem::path(path).replace_extension(".wav"), synthetic::demo_score_capture(score, 24));
        } else {
            write_demo(path);
        }
    });
}
