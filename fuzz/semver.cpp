// Any bytes as a version and as a requirement: each is refused with a message
// or read into parts that write back to the same text; a version that reads
// is also a requirement that it satisfies, and a requirement never holds more
// comparators than the cap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/error.hpp"
#include "core/semver.hpp"

namespace {

template <typename Parse>
auto attempt(Parse parse) -> std::optional<decltype(parse())> {
    try {
        return parse();
    } catch (const core::Error& error) {
        check(!error.message().empty());
        return std::nullopt;
    }
}

std::string text_of(const core::semver::Version& v) {
    std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    if (!v.pre.empty()) text += "-" + v.pre;
    if (!v.build.empty()) text += "+" + v.build;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using namespace core::semver;

    const auto version = attempt([&] { return parse_version(text); });
    const auto requirement = attempt([&] { return parse_requirement(text); });
    if (requirement) {
        check(requirement->comparators.size() <= max_comparators);
        for (const auto& c : requirement->comparators) check(c.pre.empty() || c.patch);
    }
    if (version) {
        check(text_of(*version) == text);
        check(requirement && requirement->matches(*version));
        const auto exact = attempt([&] { return parse_requirement("=" + std::string(text)); });
        check(exact && exact->comparators.size() == 1 && exact->matches(*version));
        check(compare_pre(version->pre, version->pre) == 0);
    }
    return 0;
}
