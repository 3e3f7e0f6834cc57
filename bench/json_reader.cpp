// Reading a ~10 MB JSON document shaped like a content pack: the free-form
// reader, the typed record reader, and the compact writer.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace bench {

// The art object of a weapon; frames starts at 1 and the rest at zero or empty.
struct Picture {
    std::optional<std::uint32_t> asset;
    std::optional<std::string> png;
    std::optional<std::string> hd_png;
    std::uint32_t logical_width = 0;
    std::uint32_t logical_height = 0;
    std::uint32_t frames = 1;
    bool nearest = false;
};

// Enumerator values 0, 1, 2 let document() cast i % 3 directly.
enum class Side : std::uint8_t { Air, Ground, All };

struct Shot {
    std::string id;
    std::string name;
    std::int32_t damage = 0;
    std::int32_t speed = 0;
    std::uint32_t cooldown = 0;
    Side target = Side::Air;
    std::optional<Picture> art;
    std::vector<std::pair<std::int32_t, std::int32_t>> offsets;
    std::optional<std::string> script;
    std::optional<std::uint32_t> legacy;
};

struct Pack {
    std::vector<Shot> weapons;
    std::vector<std::string> overrides;
};

}  // namespace bench

template <>
struct core::json::Enum<bench::Side> {
    // Listed in the same order as the enumerators of Side.
    static constexpr std::array<std::string_view, 3> names{"air", "ground", "all"};
};

template <>
struct core::json::Record<bench::Picture> {
    using P = bench::Picture;
    static constexpr std::string_view name = "Art";
    // Only the two logical sizes are declared with required; the other five fields use defaulted.
    static constexpr auto fields = std::tuple{
        defaulted("asset", &P::asset),
        defaulted("png", &P::png),
        defaulted("hd_png", &P::hd_png),
        required("logical_width", &P::logical_width),
        required("logical_height", &P::logical_height),
        defaulted("frames", &P::frames),
        defaulted("nearest", &P::nearest),
    };
};

template <>
struct core::json::Record<bench::Shot> {
    using S = bench::Shot;
    static constexpr std::string_view name = "WeaponDef";
    // Six fields are declared with required and the last four with defaulted.
    static constexpr auto fields = std::tuple{
        required("id", &S::id),         required("name", &S::name),         required("damage", &S::damage),
        required("speed", &S::speed),   required("cooldown", &S::cooldown), required("target", &S::target),
        defaulted("art", &S::art),      defaulted("offsets", &S::offsets),  defaulted("script", &S::script),
        defaulted("legacy", &S::legacy),
    };
};

template <>
struct core::json::Record<bench::Pack> {
    static constexpr std::string_view name = "ContentPack";
    // Both lists are declared with defaulted.
    static constexpr auto fields = std::tuple{
        defaulted("weapons", &bench::Pack::weapons),
        defaulted("overrides", &bench::Pack::overrides),
    };
};

namespace {

const std::string& document() {
    // The static local is built once, on the first call, so all four benchmarks read the same
    // text, and each calls document() before its loop, keeping the build out of the timing.
    static const std::string text = [] {
        bench::Pack pack;
        // The loop stops at 16,000 weapons and pushes one override per weapon, so both arrays get
        // 16,000 entries.
        for (std::uint32_t i = 0; pack.weapons.size() < 16'000; ++i) {
            bench::Shot shot;
            shot.id = "mod:weapon_" + std::to_string(i);
            // The name carries three non-ASCII bytes and escaped quotes, so writer and readers
            // meet both.
            shot.name = "Pulse cannon Mk " + std::to_string(i) + " \xE2\x80\x94 \"tuned\"";
            // Damage runs from -10 to 86: for i = 3 it is -7.
            shot.damage = static_cast<std::int32_t>(i % 97) - 10;
            shot.speed = 4;
            // The cooldown cycles 12 to 18.
            shot.cooldown = 12 + i % 7;
            shot.target = static_cast<bench::Side>(i % 3);
            shot.art = bench::Picture{std::nullopt, "art/shots/pulse_" + std::to_string(i) + ".png",
                                      std::nullopt, 16, 16, 2, i % 2 == 0};
            shot.offsets = {{-8, 0}, {8, 0}, {0, -4}};
            // Only every fourth weapon has a script; the others leave it empty, so both forms of
            // the optional appear.
            if (i % 4 == 0) shot.script = "scripts/weapon.rhai";
            pack.weapons.push_back(std::move(shot));
            pack.overrides.push_back("base:item_" + std::to_string(i));
        }
        // The pretty form gives the readers whitespace to step over as well as values.
        return core::json::to_pretty(pack);
    }();
    return text;
}

void BM_ReadFreeFormValue(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // parse builds a free-form Value tree of the whole document.
        core::json::Value value = core::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadFreeFormValue)->Unit(benchmark::kMillisecond);

void BM_ReadTypedRecords(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // from_json fills the typed records directly, through the Record specialisations above.
        auto pack = core::json::from_json<bench::Pack>(text);
        benchmark::DoNotOptimize(pack);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTypedRecords)->Unit(benchmark::kMillisecond);

void BM_SkipValue(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // The reader walks the document with skip_value, building no values, then calls finish.
        core::json::Reader reader(text);
        reader.skip_value();
        reader.finish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipValue)->Unit(benchmark::kMillisecond);

void BM_WriteCompact(benchmark::State& state) {
    // The pack is read once outside the timing; only to_compact is measured.
    const auto pack = core::json::from_json<bench::Pack>(document());
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = core::json::to_compact(pack);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    // The rate uses the compact output's size from the last iteration; every iteration writes the
    // same pack, so all sizes match.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

}  // namespace
