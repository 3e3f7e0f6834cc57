#pragma once

#include "morvay_vesk/process.hpp"

// The command line: one pass that prints the usage, runs one tool mode or
// hands everything to the desktop.
namespace morvay_vesk {

// Scans the arguments, resolves the base, game data, per-user and mods
// directories, opens the catalog and the base content, and does the first
// thing the arguments ask for. Reports go to `out`, per-item problems to
// `err`; a failure is thrown.
void run(const Process& process);

// Runs `run`; a failure is written to `err` as one line, the error and its
// causes joined by ": ". The exit status: 0 on success, 1 on failure.
int main(const Process& process);
int main(int argc, char** argv);

}  // namespace morvay_vesk
