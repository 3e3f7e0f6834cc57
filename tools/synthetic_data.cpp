// Writes the complete synthetic game data set into a folder: placeholder
// pictures and briefings, levels, enemy libraries and a demo recording, all
// made by the code, nothing of the game. scripts/run flies it when the
// player has no game data.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "support/game_data_set.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tool_synthetic_data FOLDER\n");
        return 2;
    }
    try {
        test_support::GameDataSet set = test_support::GameDataSet::complete();
        set.briefings = true;
        set.write(std::filesystem::path(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
