// The content packs of content_pack, merged as "mod" and as "base" (the
// first byte picks the namespace).
#include "base_pack.hpp"
#include "seeds.hpp"

namespace fuzz_seeds {

void seeds_content_registry(Seeds& seeds) {
    std::vector<std::string> packs = base_packs();
    for (const auto& literal : test_literals("content")) {
        if (literal.starts_with("{")) packs.push_back(literal);
    }
    for (const auto& pack : packs) {
        for (const char name : {'\0', '\1'}) seeds.add(name + pack);
    }
}

}  // namespace fuzz_seeds
