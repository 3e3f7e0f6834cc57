// Any bytes as a small mods directory (up to eight mods with dependencies,
// requirements, conflicts and API versions), an enabled list and a target:
// load order, enable planning and disable planning either refuse with a
// message or give results that keep their promises. A load order holds each
// selected id once, every mod after its dependencies and no conflict; an
// enable plan is its own load order and holds the target with every
// dependency; a disable plan splits the enabled list in order, and no mod
// that stays needs one that goes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "core/error.hpp"
#include "mod_selection/plan.hpp"
#include "modding/discovery.hpp"
#include "modding/load_order.hpp"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr const char* versions[] = {"1.0.0", "1.2.0", "2.0.0-beta.1", "0.3.1"};
constexpr const char* requirements[] = {"*", "^1", ">=1.2", "~0.3", ">=2.0.0-alpha", "<2"};

// Ids "a" to "h" can be installed; "z" never is.
std::string id_of(std::uint8_t byte) {
    return byte % 9 == 8 ? std::string("z") : std::string(1, static_cast<char>('a' + byte % 9));
}

modding::Discovery scan(Input& in) {
    modding::Discovery discovery;
    const std::size_t count = in.next() % 9;
    for (std::size_t m = 0; m < count; ++m) {
        const std::string id(1, static_cast<char>('a' + m));
        modding::Manifest& manifest = discovery.installed[id].manifest;
        manifest.id = id;
        const std::uint8_t shape = in.next();
        manifest.api_version = shape % 16 == 0 ? 2 : 1;
        manifest.version = versions[shape / 16 % 4];
        const std::uint8_t dependencies = in.next();
        const std::uint8_t conflicts = in.next();
        for (std::size_t d = 0; d < 8; ++d) {
            const std::string other(1, static_cast<char>('a' + d));
            if (other == id) continue;
            if (dependencies >> d & 1) manifest.dependencies[other] = requirements[in.next() % 6];
            if (conflicts >> d & 1 && in.next() % 4 == 0) manifest.conflicts.push_back(other);
        }
    }
    return discovery;
}

std::vector<std::string> ids(Input& in) {
    std::vector<std::string> list(in.next() % 10);
    for (std::string& id : list) id = id_of(in.next());
    return list;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A load order of `selected`: each once, dependencies first, no conflicts.
void check_load_order(const modding::Discovery& discovery, const std::vector<std::string>& selected,
                      const std::vector<std::string>& order) {
    check(order.size() == selected.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        check(contains(selected, order[i]));
        check(std::count(order.begin(), order.end(), order[i]) == 1);
        const modding::Manifest& manifest = discovery.installed.at(order[i]).manifest;
        check(manifest.api_version == modding::api_version);
        for (const auto& [dependency, requirement] : manifest.dependencies) {
            const auto at = std::find(order.begin(), order.end(), dependency);
            check(at != order.end() && at < order.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (const std::string& conflict : manifest.conflicts) check(!contains(order, conflict));
    }
}

template <typename Body>
bool succeeds(Body body) {
    try {
        body();
        return true;
    } catch (const core::Error& error) {
        check(!error.message().empty());
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const modding::Discovery discovery = scan(in);
    const std::vector<std::string> enabled = ids(in);
    const std::string target = id_of(in.next());

    std::vector<std::string> order;
    if (succeeds([&] { order = modding::order(discovery, enabled); })) {
        check_load_order(discovery, enabled, order);
        check(modding::order(discovery, order) == order);
        check(modding::order(discovery, enabled) == order);
    }

    std::vector<std::string> planned;
    if (succeeds([&] { planned = mod_selection::plan_enable(discovery, enabled, target); })) {
        check(contains(planned, target));
        for (const std::string& id : enabled) check(contains(planned, id));
        check_load_order(discovery, planned, modding::order(discovery, planned));
        check(modding::order(discovery, planned) == planned);
    }

    const mod_selection::DisablePlan plan = mod_selection::plan_disable(discovery, enabled, target);
    check(plan.remaining.size() + plan.removed.size() == enabled.size());
    std::size_t remaining = 0;
    std::size_t removed = 0;
    for (const std::string& id : enabled) {
        const bool kept = remaining < plan.remaining.size() && plan.remaining[remaining] == id &&
                          !contains(plan.removed, id);
        if (kept) {
            ++remaining;
        } else {
            check(removed < plan.removed.size() && plan.removed[removed] == id);
            ++removed;
        }
    }
    check(!contains(plan.remaining, target));
    for (const std::string& id : plan.remaining) {
        const auto found = discovery.installed.find(id);
        if (found == discovery.installed.end()) continue;
        for (const auto& [dependency, requirement] : found->second.manifest.dependencies) {
            check(!contains(plan.removed, dependency));
        }
    }
    return 0;
}
