// Reading a large content pack: weapons, items, enemies with paths and
// missions with spawns and terrain, about 10 MB of JSON.
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "content/content_pack.hpp"

namespace {

// 10 MiB is 10,485,760 bytes. Enemies are appended until the text reaches a third of it and
// missions until the whole, and both loops test the size before appending, so the result
// overshoots by at most one record and the closing text.
constexpr std::size_t target_bytes = 10 * 1024 * 1024;

std::string art(int frame) {
    // Doubled braces are fmt's escape for literal braces; frames runs 1 to 4 as frame % 4 cycles.
    return fmt::format(
        R"({{"asset":null,"png":"art/sprite_{}.png","hd_png":null,"logical_width":24,"logical_height":16,"frames":{},"nearest":false}})",
        frame, 1 + frame % 4);
}

void append_enemy(std::string& out, int n) {
    // Every seventeenth enemy is a boss, health runs 100 to 149, and the weapon cycles gun_0 to
    // gun_7, the eight guns large_pack writes.
    fmt::format_to(std::back_inserter(out),
                   R"({{"id":"bench:enemy_{}","name":"Raider {}","health":{},"speed":3,"reward":150,"ground":false,)"
                   R"("boss":{},"cooldown":12,"path":[[0,40],[-20,80],[35,120],[0,160],[-64,240]],"repeat":true,)"
                   R"("weapon":"bench:gun_{}","drop":null,"art":{},"script":"scripts/enemy.rhai"}})",
                   n, n, 100 + n % 50, n % 17 == 0 ? "true" : "false", n % 8, art(n));
}

void append_mission(std::string& out, int n) {
    // The backslash-escaped quotes in the name make the reader decode string escapes.
    fmt::format_to(std::back_inserter(out),
                   R"({{"id":"bench:mission_{}","name":"Mission \"{}\"","art":null,"duration":4200,"auto_complete":true,"spawns":[)",
                   n, n);
    // Sixty spawns every 40 ticks, 0 to 2360, naming enemies 0 to 29; x is 16 + (s * 37) % 280,
    // for s = 8 that is 16 + 16 = 32.
    for (int s = 0; s < 60; ++s) {
        // The comma goes before every element but the first, so the array has no trailing
        // separator.
        if (s != 0) out += ',';
        fmt::format_to(std::back_inserter(out), R"({{"tick":{},"enemy":"bench:enemy_{}","x":{},"y":-32,"difficulty":{}}})",
                       s * 40, s % 30, 16 + (s * 37) % 280, s % 3);
    }
    out += R"(],"tiles":[)";
    for (int t = 0; t < 8; ++t) {
        if (t != 0) out += ',';
        fmt::format_to(std::back_inserter(out), R"({{"art":{},"health":{},"reward":25,"destroyed":null}})", art(t), t * 5);
    }
    out += R"(],"columns":9,"layout":[)";
    // 9 columns by 150 rows give 1350 layout cells, whose values cycle through 0 to 7.
    for (int c = 0; c < 9 * 150; ++c) {
        if (c != 0) out += ',';
        fmt::format_to(std::back_inserter(out), "{}", (c * 7) % 8);
    }
    fmt::format_to(std::back_inserter(out),
                   R"(],"next":"bench:mission_{}","music":null,"music_track":"bench:theme","script":null,"legacy_map":null}})",
                   n + 1);
}

std::string large_pack() {
    std::string out = R"({"music":[{"id":"bench:theme","name":"Theme","file":"music/theme.mus"}],"weapons":[)";
    for (int w = 0; w < 8; ++w) {
        if (w != 0) out += ',';
        fmt::format_to(std::back_inserter(out),
                       R"({{"id":"bench:gun_{}","name":"Gun {}","damage":5,"speed":6,"cooldown":8,"behavior":"straight",)"
                       R"("target":"all","art":{},"offsets":[[-4,0],[4,0]],"script":null,"legacy":null}})",
                       w, w, art(w));
    }
    out += R"(],"enemies":[)";
    for (int e = 0; out.size() < target_bytes / 3; ++e) {
        if (e != 0) out += ',';
        append_enemy(out, e);
    }
    out += R"(],"missions":[)";
    for (int m = 0; out.size() < target_bytes; ++m) {
        if (m != 0) out += ',';
        append_mission(out, m);
    }
    out += R"(],"overrides":[]})";
    return out;
}

void BM_ContentPackFromJson(benchmark::State& state) {
    // The text is built once before the timing, so each iteration measures only from_json.
    const std::string text = large_pack();
    for (auto _ : state) {
        auto pack = content::ContentPack::from_json(text);
        benchmark::DoNotOptimize(pack);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    // MB is in decimal megabytes of the input text.
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ContentPackFromJson)->Unit(benchmark::kMillisecond);

}  // namespace
