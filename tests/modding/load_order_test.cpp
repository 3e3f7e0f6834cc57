/*
 * Tests `order`, which turns a selection of discovered mods into a load order or refuses it with a
 * message. Dependencies are placed before the mods that need them, and otherwise the selection's
 * order is kept. Mods are built by test_support::installed_mods. failure_of turns a thrown refusal
 * into its text and yields "ok" when nothing throws, so each case compares one string. The last
 * test runs a ten-thousand-long chain on a thread with a 512 KiB stack, which a walk that recurses
 * once per link would overflow.
 */
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/semver.hpp"
#include "modding/load_order.hpp"
#include "support/failure.hpp"
#include "support/mod_discovery.hpp"

namespace modding {
namespace {

using test_support::installed_mods;
using test_support::ModSpec;
using Ids = std::vector<std::string>;

// The load order joined by spaces, or the refusal.
std::string ordered(const std::vector<ModSpec>& mods, const Ids& selected) {
    // Brackets wrap the order, so an empty order reads "[]" and can never be mistaken for a
    // refusal message.
    const Discovery discovery = installed_mods(mods);
    std::string result;
    const std::string failure = failure_of([&] {
        for (const std::string& id : order(discovery, selected)) result += (result.empty() ? "" : " ") + id;
    });
    return failure == "ok" ? "[" + result + "]" : failure;
}

// The expected text for a requirement that fails to parse is taken from the parser itself. So the
// case checks that `order` passes that message on unchanged.
std::string parse_error(const char* requirement) {
    return failure_of([&] { core::semver::parse_requirement(requirement); });
}

struct Case {
    const char* name;
    std::vector<ModSpec> mods;
    Ids selected;
    std::string expected;
};

// For example, "placed mods never move" selects a, c, b: b needs a, which is already placed, so
// the order stays [a c b]. In "dependencies in byte order", x lists d before a, yet both are
// placed ahead of x as a then d.
TEST(LoadOrder, DependenciesFirstOtherwiseTheGivenOrderAndEveryRefusal) {
    const Case cases[] = {
        {"empty selection", {{"a"}}, {}, "[]"},
        {"chain", {{"a"}, {"b", {{"a", "^1"}}}, {"c", {{"b", "^1"}}}}, {"c", "a", "b"}, "[a b c]"},
        {"free order kept", {{"a"}, {"b"}}, {"b", "a"}, "[b a]"},
        {"dependencies in byte order", {{"a"}, {"d"}, {"x", {{"d", "*"}, {"a", "*"}}}}, {"x", "d", "a"}, "[a d x]"},
        {"placed mods never move", {{"a"}, {"b", {{"a", "*"}}}, {"c"}}, {"a", "c", "b"}, "[a c b]"},
        {"duplicate", {{"a"}}, {"a", "a"}, "duplicate mod in load order"},
        {"cycle", {{"a", {{"b", "*"}}}, {"b", {{"a", "*"}}}}, {"a", "b"}, "cyclic mod dependency at a"},
        {"self cycle through two", {{"a", {{"b", "*"}}}, {"b", {{"c", "*"}}}, {"c", {{"b", "*"}}}}, {"a", "b", "c"},
         "cyclic mod dependency at b"},
        {"dependency not selected", {{"a", {{"b", "*"}}}, {"b"}}, {"a"}, "a requires enabled mod b"},
        {"dependency not installed", {{"a", {{"b", "*"}}}}, {"a", "b"}, "missing dependency b"},
        {"selected but not installed", {{"a", {{"b", "*"}}}}, {"b", "a"}, "mod b is not installed"},
        {"caret version too low", {{"a", {{"b", "1.2"}}}, {"b", {}, {}, "1.1.0"}}, {"a", "b"},
         "a requires b 1.2, installed 1.1.0"},
        {"texts shown as written", {{"a", {{"b", ">= 1.2 , < 2"}}}, {"b", {}, {}, "1.1.0+build.7"}}, {"a", "b"},
         "a requires b >= 1.2 , < 2, installed 1.1.0+build.7"},
        {"pre-release refused by a release range", {{"a", {{"b", ">=1.0"}}}, {"b", {}, {}, "2.0.0-beta.1"}},
         {"a", "b"}, "a requires b >=1.0, installed 2.0.0-beta.1"},
        {"pre-release let in by a pre-release bound", {{"a", {{"b", ">=2.0.0-alpha"}}}, {"b", {}, {}, "2.0.0-beta.1"}},
         {"a", "b"}, "[b a]"},
        {"requirement that does not parse", {{"a", {{"b", "1.*.3"}}}, {"b"}}, {"a", "b"}, parse_error("1.*.3")},
        {"API version", {{"a", {}, {}, "1.0.0", 2}}, {"a"}, "a: requires API 2, game provides 1"},
        {"mutual conflict, a first", {{"a", {}, {"b"}}, {"b", {}, {"a"}}}, {"a", "b"}, "a conflicts with b"},
        {"mutual conflict, b first", {{"a", {}, {"b"}}, {"b", {}, {"a"}}}, {"b", "a"}, "b conflicts with a"},
        {"conflict with an unselected mod", {{"a", {}, {"b"}}, {"b"}}, {"a"}, "[a]"},
        {"dependency fault before own conflicts", {{"a", {{"b", "*"}}, {"c"}}, {"b", {}, {}, "1.0.0", 2}, {"c"}},
         {"a", "b", "c"}, "b: requires API 2, game provides 1"},
        {"cycle found before installation", {{"a", {{"a2", "*"}}}, {"a2", {{"a", "*"}}}}, {"a2", "a"},
         "cyclic mod dependency at a2"},
    };
    // The case name goes into the failure message, so a failing row can be found.
    for (const Case& c : cases) EXPECT_EQ(ordered(c.mods, c.selected), c.expected) << c.name;
}

// Two selection orders of the same mods give different orders, but each is the same every time it
// is computed.
TEST(LoadOrder, SameInputSameResult) {
    const std::vector<ModSpec> mods = {{"a"}, {"b", {{"a", "*"}}}, {"c"}, {"d", {{"c", "*"}, {"b", "*"}}}};
    EXPECT_EQ(ordered(mods, {"d", "c", "b", "a"}), "[a b c d]");
    EXPECT_EQ(ordered(mods, {"c", "a", "d", "b"}), "[c a b d]");
    EXPECT_EQ(ordered(mods, {"c", "a", "d", "b"}), ordered(mods, {"c", "a", "d", "b"}));
}

// Runs `body` on a thread of a small stack, so that a walk whose depth
// follows the chain overflows it.
void on_small_stack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create takes.
    // The std::function comes through as the void pointer argument.
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)), 0);
    // Joining before returning keeps `body` and everything it refers to alive until the thread is
    // done.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(LoadOrder, TenThousandChainedDependenciesNeedNoDeepStack) {
    const std::vector<ModSpec> chain = test_support::dependency_chain(10000);
    Ids selected;
    for (const ModSpec& mod : chain) selected.push_back(mod.id);
    const Discovery discovery = installed_mods(chain);
    Ids result;
    on_small_stack([&] { result = order(discovery, selected); });
    ASSERT_EQ(result.size(), chain.size());
    // The expected ends are m09999 first and m00000 last, so the whole chain must be placed in
    // dependency order within the small stack.
    EXPECT_EQ(result.front(), "m09999");
    EXPECT_EQ(result.back(), "m00000");
}

}  // namespace
}  // namespace modding
