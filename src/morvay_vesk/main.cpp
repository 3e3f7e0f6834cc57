#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/error.hpp"

namespace {

constexpr std::string_view kUsage =
    "morvay-vesk [--data DIR] [--mods DIR]\n"
    "\n"
    "Plays Morvay from your own copy of the game data.\n"
    "\n"
    "Options:\n"
    "  -h, --help    show this help\n"
    "  --data DIR    the game data directory (with its INDEX catalog)\n"
    "  --mods DIR    the mods directory\n";

int run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return 0;
        }
    }
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const core::Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
