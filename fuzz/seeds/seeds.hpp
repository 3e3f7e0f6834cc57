#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Seeds of the fuzz targets. fuzz/seeds/<target>.cpp gives the seeds of
// fuzz/<target>.cpp in one function,
//
//     namespace fuzz_seeds {
//     void seeds_<target>(Seeds& seeds) { seeds.add(...); }
//     }
//
// built from the writers of src/synthetic and the tables of the tests; the
// generator `fuzz_seeds OUT [TARGET...]` writes them as OUT/<target>/<hash>.
// A target without such a file starts from an empty corpus.
namespace fuzz_seeds {

class Seeds {
public:
    void add(std::span<const std::uint8_t> bytes) { all_.emplace_back(bytes.begin(), bytes.end()); }
    void add(std::string_view text) { all_.emplace_back(text.begin(), text.end()); }

    const std::vector<std::vector<std::uint8_t>>& all() const { return all_; }

private:
    std::vector<std::vector<std::uint8_t>> all_;
};

// The string literals of a source file of the repository (a path from its
// root), in order, escapes resolved and adjacent literals joined: the test
// tables' scripts, JSON texts and names as seeds without a second copy.
std::vector<std::string> source_literals(std::string_view relative);

// The literals of every C++ file in tests/<folder>/, file by file.
std::vector<std::string> test_literals(std::string_view folder);

// Adds a dozen fixed pseudo-random byte strings of 8 to 512 bytes, for the
// targets that build their whole input through a data provider: any bytes
// make a valid case, and these give a spread of sizes and choices to start
// from. `salt` keeps two targets' strings apart.
void add_byte_strings(Seeds& seeds, std::uint32_t salt);

// Adds every literal that starts, after spaces, with one of `firsts`.
void add_starting_with(Seeds& seeds, const std::vector<std::string>& literals, std::string_view firsts);

}  // namespace fuzz_seeds
