// Writes the complete synthetic game data set into a folder: placeholder
// pictures and briefings, levels, enemy libraries and a demo recording, all
// made by the code, nothing of the game. scripts/run flies it when the
// player has no game data.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "synthetic/game_data_set.hpp"
#include "tool_main.hpp"

int main(int argc, char** argv) {
    return tool_main(argc, argv, "FOLDER", [](const char* folder) {
        synthetic::GameDataSet set = synthetic::GameDataSet::complete();
        set.briefings = true;
        set.desktop = true;
        set.write(std::filesystem::path(folder));
    });
}
