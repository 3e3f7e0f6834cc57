// Hook bodies: those of the script runtime's and scripted missions' tests,
// taken out of their functions where the test writes whole functions.
#include "seeds.hpp"

namespace {

// The bodies of the functions that `source` defines, by brace matching.
std::vector<std::string> function_bodies(const std::string& source) {
    std::vector<std::string> bodies;
    for (std::size_t at = source.find("fn "); at != std::string::npos; at = source.find("fn ", at + 1)) {
        const std::size_t open = source.find('{', at);
        if (open == std::string::npos) break;
        int depth = 0;
        for (std::size_t i = open; i < source.size(); ++i) {
            depth += source[i] == '{' ? 1 : source[i] == '}' ? -1 : 0;
            if (depth == 0) {
                bodies.push_back(source.substr(open + 1, i - open - 1));
                break;
            }
        }
    }
    return bodies;
}

}  // namespace

namespace fuzz_seeds {

void seeds_script_hook(Seeds& seeds) {
    for (const char* folder : {"modding", "simulation"}) {
        for (const auto& literal : test_literals(folder)) {
            const auto bodies = function_bodies(literal);
            if (bodies.empty()) seeds.add(literal);
            for (const auto& body : bodies) seeds.add(body);
        }
    }
}

}  // namespace fuzz_seeds
