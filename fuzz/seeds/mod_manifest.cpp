// The manifests of the manifest tests' tables.
#include <string>

#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_mod_manifest(Seeds& seeds) {
    for (const std::string& text : source_literals("tests/modding/manifest_test.cpp")) {
        if (text.find(" = ") != std::string::npos) seeds.add(text);
    }
}

}  // namespace fuzz_seeds
