// fuzz_seeds OUT [TARGET...]: writes the seeds of every fuzz target, or of
// the targets named, into OUT/<target>/, replacing what was there; each seed
// is a file named by its content's hash.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <fmt/format.h>

#include "core/sha256.hpp"
#include "seeds.hpp"
#include "targets.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: fuzz_seeds OUT [TARGET...]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const std::set<std::string> wanted(argv + 2, argv + argc);
    std::set<std::string> unknown = wanted;
    for (const fuzz_seeds::Target& target : fuzz_seeds::targets()) {
        if (!wanted.empty() && unknown.erase(std::string(target.name)) == 0) continue;
        fuzz_seeds::Seeds seeds;
        try {
            target.seeds(seeds);
        } catch (const std::exception& error) {
            fmt::print(stderr, "{}: {}\n", target.name, error.what());
            return 1;
        }
        const fs::path dir = out / target.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::set<std::string> names;
        for (const auto& seed : seeds.all()) {
            const std::string name = core::sha256_hex(seed).substr(0, 20);
            if (!names.insert(name).second) continue;
            std::ofstream(dir / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
        fmt::print("{}: {} seeds\n", target.name, names.size());
    }
    for (const auto& name : unknown) fmt::print(stderr, "{}: no seeds\n", name);
    return 0;
}
