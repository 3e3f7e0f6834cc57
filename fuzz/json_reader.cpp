// Any bytes: the reader either refuses them with a positioned error or reads
// a value that writes back and reads again to the same value, in both layouts
// and through typed records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace fuzz {

enum class Kind : std::uint8_t { Air, Ground, All };

struct Inner {
    std::optional<std::uint32_t> asset;
    std::uint16_t width = 0;
    bool flag = false;
    friend bool operator==(const Inner&, const Inner&) = default;
};

struct Outer {
    std::string id;
    std::int8_t small = 0;
    std::uint64_t big = 0;
    Kind kind = Kind::Air;
    std::optional<Inner> inner;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    std::map<std::string, std::uint32_t> counts;
    double ratio = 0.0;
    core::json::Value extra;
    friend bool operator==(const Outer&, const Outer&) = default;
};

// Skips keys it does not know.
struct Lenient {
    std::int32_t seed = 0;
};

}  // namespace fuzz

template <>
struct core::json::Enum<fuzz::Kind> {
    static constexpr std::array<std::string_view, 3> names{"air", "ground", "all"};
};

template <>
struct core::json::Record<fuzz::Inner> {
    static constexpr std::string_view name = "Inner";
    static constexpr auto fields = std::tuple{
        defaulted("asset", &fuzz::Inner::asset),
        required("width", &fuzz::Inner::width),
        defaulted("flag", &fuzz::Inner::flag),
    };
};

template <>
struct core::json::Record<fuzz::Outer> {
    using O = fuzz::Outer;
    static constexpr std::string_view name = "Outer";
    static constexpr auto fields = std::tuple{
        required("id", &O::id),          defaulted("small", &O::small),   defaulted("big", &O::big),
        required("kind", &O::kind),      defaulted("inner", &O::inner),   defaulted("points", &O::points),
        defaulted("counts", &O::counts), defaulted("ratio", &O::ratio),   defaulted("extra", &O::extra),
    };
};

template <>
struct core::json::Record<fuzz::Lenient> {
    static constexpr std::string_view name = "Lenient";
    static constexpr auto fields = std::tuple{required("seed", &fuzz::Lenient::seed)};
    static constexpr bool ignore_unknown = true;
};

namespace {

template <typename T>
std::optional<T> try_read(std::string_view text) {
    try {
        return core::json::from_json<T>(text);
    } catch (const core::Error& error) {
        // A refusal passes only if its message names a position by containing " at line ";
        // exceptions of any other type are not caught here and escape to end the run.
        check(std::string_view(error.what()).find(" at line ") != std::string_view::npos);
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The view reads the fuzzer's bytes in place with an explicit length, so embedded zero bytes
    // stay part of the text.
    std::string_view text(reinterpret_cast<const char*>(data), size);

    // The generic value goes through three round trips: compact text parses back equal, re-writing
    // that parse reproduces the same compact string, and the pretty layout also parses back equal.
    if (auto value = try_read<core::json::Value>(text)) {
        std::string compact = core::json::to_compact(*value);
        check(core::json::parse(compact) == *value);
        check(core::json::to_compact(core::json::parse(compact)) == compact);
        check(core::json::parse(core::json::to_pretty(*value)) == *value);
    }

    if (auto record = try_read<fuzz::Outer>(text)) {
        std::string compact = core::json::to_compact(*record);
        // Reading the record's own compact output must succeed, since a throw here is not caught
        // and ends the run.
        auto again = core::json::from_json<fuzz::Outer>(compact);
        // The typed records are compared through their compact text, so the check holds even for a
        // value that does not compare equal to itself.
        check(core::json::to_compact(again) == compact);
        // The pretty layout must read back as a record too, though only its id is compared.
        check(core::json::from_json<fuzz::Outer>(core::json::to_pretty(*record)).id == record->id);
    }
    if (auto lenient = try_read<fuzz::Lenient>(text)) {
        // Writing a lenient record keeps only seed, so only seed is compared after the round trip.
        check(core::json::from_json<fuzz::Lenient>(core::json::to_compact(*lenient)).seed == lenient->seed);
    }
    // The fuzzer entry point returns 0 whether or not the input was accepted.
    return 0;
}
