// The default settings as written, and the settings and TOML tests' texts.
#include "persistence/config.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_config_toml(Seeds& seeds) {
    seeds.add(persistence::Config::make_default().to_toml());
    for (const char* file : {"tests/persistence/config_test.cpp", "tests/core/toml_test.cpp"}) {
        for (const auto& literal : source_literals(file)) seeds.add(literal);
    }
}

}  // namespace fuzz_seeds
