/*
 * Tests the mod selection planner. plan_enable returns the load order after enabling a target with
 * its dependencies, or throws a refusal, and plan_disable splits the enabled list into what
 * remains and what is removed. installed_mods turns specs into a Discovery, and enabling()
 * collapses each outcome into one string, the bracketed order or the failure text, so each table
 * row compares a single value.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/semver.hpp"
#include "mod_selection/plan.hpp"
#include "support/failure.hpp"
#include "support/mod_discovery.hpp"

namespace mod_selection {
namespace {

using test_support::installed_mods;
using test_support::ModSpec;
using Ids = std::vector<std::string>;

std::string joined(const Ids& ids) {
    std::string text;
    // Ids are joined by single spaces inside brackets, so an empty list reads "[]" and any change
    // of order shows in the message.
    for (const std::string& id : ids) text += (text.empty() ? "" : " ") + id;
    return "[" + text + "]";
}

std::string enabling(const std::vector<ModSpec>& mods, const Ids& enabled, const std::string& target) {
    const modding::Discovery discovery = installed_mods(mods);
    Ids result;
    const std::string failure = failure_of([&] { result = plan_enable(discovery, enabled, target); });
    // When plan_enable returns, "ok" is replaced by the joined order, and any thrown message is
    // passed through unchanged.
    return failure == "ok" ? joined(result) : failure;
}

struct EnableCase {
    const char* name;
    std::vector<ModSpec> mods;
    Ids enabled;
    const char* target;
    std::string expected;
};

TEST(PlanEnable, PullsInDependenciesAndReturnsTheLoadOrderOrTheRefusal) {
    // The expected text for an unreadable installed version is built from the parser's own message
    // for "1.0", so its wording is not copied here.
    const std::string bad_version = failure_of([] { core::semver::parse_version("1.0"); });
    // ModSpec fields used here are id, dependencies with version ranges, conflicts, version and
    // API level, as the messages show. Dependencies come before dependents, and enabled mods keep
    // their place: enabling a with c enabled gives [c b a].
    const EnableCase cases[] = {
        {"disabled dependency pulled in", {{"a", {{"b", "^1"}}}, {"b"}, {"c"}}, {"c"}, "a", "[c b a]"},
        {"already enabled, missing dependency added", {{"a", {{"b", "^1"}}}, {"b"}}, {"a"}, "a", "[b a]"},
        {"already enabled and complete", {{"a"}, {"b", {{"a", "*"}}}}, {"b", "a"}, "b", "[a b]"},
        {"dependencies of dependencies", {{"a", {{"b", "*"}}}, {"b", {{"c", "*"}}}, {"c"}}, {}, "a", "[c b a]"},
        {"dependency not installed", {{"a", {{"b", ">= 1.2"}}}}, {}, "a",
         "a requires b >= 1.2; install it, then rescan Mods"},
        {"target not installed", {{"a"}}, {"a"}, "x", "mod x is not installed; install it, then rescan Mods"},
        {"enabled mod not installed", {{"a"}}, {"gone"}, "a", "mod gone is not installed; install it, then rescan Mods"},
        {"API version", {{"a", {}, {}, "1.0.0", 2}}, {}, "a", "a: requires API 2, game provides 1"},
        {"installed version too low", {{"a", {{"b", "^2"}}}, {"b"}}, {}, "a", "a requires b ^2, installed 1.0.0"},
        {"installed version unreadable", {{"a", {{"b", "*"}}}, {"b", {}, {}, "1.0"}}, {}, "a",
         "b: invalid installed version: " + bad_version},
        {"cycle", {{"a", {{"b", "*"}}}, {"b", {{"a", "*"}}}}, {}, "a", "cyclic mod dependency at a"},
        {"conflict with an enabled mod", {{"a", {}, {"b"}}, {"b"}}, {"b"}, "a", "a conflicts with b"},
        {"duplicate in the enabled list", {{"a"}, {"b"}}, {"b", "b"}, "a", "duplicate mod in load order"},
    };
    // c.name labels the failing row.
    for (const EnableCase& c : cases) EXPECT_EQ(enabling(c.mods, c.enabled, c.target), c.expected) << c.name;
}

TEST(PlanEnable, ADependencyPathHoldsAtMost256Mods) {
    // In the chain each mod needs the next, so 257 mods put m00256 one step past the 256-mod path
    // limit, and the refusal names it.
    EXPECT_EQ(enabling(test_support::dependency_chain(257), {}, "m00000"),
              "dependency chain exceeds 256 packages at m00256");
    const modding::Discovery discovery = installed_mods(test_support::dependency_chain(256));
    // At exactly 256 the plan succeeds, listing the deepest dependency first and the target last.
    const Ids planned = plan_enable(discovery, {}, "m00000");
    ASSERT_EQ(planned.size(), 256u);
    EXPECT_EQ(planned.front(), "m00255");
    EXPECT_EQ(planned.back(), "m00000");
}

struct DisableCase {
    const char* name;
    std::vector<ModSpec> mods;
    Ids enabled;
    const char* target;
    Ids remaining;
    Ids removed;
};

TEST(PlanDisable, RemovesDependentsAndDependenciesNoKeptModNeeds) {
    // A removal takes the target, every enabled mod that depends on it directly or through others,
    // and those of its dependencies that no kept mod needs. removed keeps the enabled-list order,
    // so c d b a gives [c b a]. An enabled dependency that is not installed is still removed,
    // while a mod that is not installed is not treated as a dependent.
    const DisableCase cases[] = {
        {"whole chain", {{"a", {{"b", "*"}}}, {"b", {{"c", "*"}}}, {"c"}}, {"a", "b", "c"}, "a", {}, {"a", "b", "c"}},
        {"shared dependency stays",
         {{"a", {{"b", "*"}}}, {"b", {{"c", "*"}}}, {"c"}, {"d", {{"c", "*"}}}},
         {"a", "b", "c", "d"},
         "a",
         {"c", "d"},
         {"a", "b"}},
        {"dependents go, in list order", {{"a"}, {"b", {{"a", "*"}}}}, {"b", "a"}, "a", {}, {"b", "a"}},
        {"dependents of dependents", {{"a"}, {"b", {{"a", "*"}}}, {"c", {{"b", "*"}}}, {"d"}}, {"c", "d", "b", "a"},
         "a", {"d"}, {"c", "b", "a"}},
        {"target not enabled", {{"a"}, {"b"}}, {"a", "b"}, "x", {"a", "b"}, {}},
        {"installed dependency not enabled", {{"a", {{"b", "*"}}}, {"b"}}, {"a"}, "a", {}, {"a"}},
        {"enabled but not installed dependency", {{"a", {{"gone", "*"}}}, {"b"}}, {"gone", "a", "b"}, "a", {"b"},
         {"gone", "a"}},
        {"not installed never a dependent", {{"a"}}, {"gone", "a"}, "a", {"gone"}, {"a"}},
    };
    for (const DisableCase& c : cases) {
        const modding::Discovery discovery = installed_mods(c.mods);
        // In every case here plan_disable returns a plan, and a target that is not enabled leaves
        // the list as it was.
        const DisablePlan plan = plan_disable(discovery, c.enabled, c.target);
        EXPECT_EQ(joined(plan.remaining), joined(c.remaining)) << c.name;
        EXPECT_EQ(joined(plan.removed), joined(c.removed)) << c.name;
    }
}

}  // namespace
}  // namespace mod_selection
