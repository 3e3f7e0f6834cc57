#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/run.hpp"
#include "persistence/paths.hpp"

namespace morvay_vesk {

// Everything a run takes from its process, handed in so that a run can be
// driven in-process: the arguments, the environment, where the program and
// the working directory are, the output streams and the desktop to hand off to.
struct Process {
    std::vector<std::string> arguments;  // after the program name
    persistence::Environment environment;
    // Each throws core::Error with the system's message when it cannot answer.
    std::function<std::filesystem::path()> executable;
    std::function<std::filesystem::path()> working_directory;
    // The base directory when no probe finds the game data.
    std::filesystem::path default_base;
    std::ostream& out;  // reports
    std::ostream& err;  // problems, one line each
    std::function<decltype(desktop::run)> desktop;
};

// The base directory fixed when the program was built: the program's folder
// in the install prefix's share directory.
std::filesystem::path built_default_base();

// This process: its arguments after the program name, its environment, the
// executable's path, the working directory, standard output and error, and
// desktop::run.
Process current_process(int argc, char** argv);

}  // namespace morvay_vesk
