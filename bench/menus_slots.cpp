// The load list and pilot creation over a full data folder: entering
// LoadPilot scans, reads and labels every slot inside one frame, and a new
// pilot probes the slots in order until one is free.
#include <benchmark/benchmark.h>

#include "desktop/menus_fixture.hpp"

namespace {

constexpr std::uint32_t full = 1000;

// A pilot as the form creates it, saved into slots [0, count).
void fill_slots(desktop::Host& host, const menus_test::Profile& profile, std::uint32_t count) {
    persistence::Pilot pilot = host.pilot;
    pilot.credits = 10000;
    for (std::uint32_t n = 0; n < count; ++n) {
        pilot.name = fmt::format("Pilot number {}", n);
        pilot.callsign = fmt::format("P{}", n);
        pilot.save(profile.slot_file(n));
    }
}

void enter_load_pilot(benchmark::State& state) {
    const menus_test::Profile profile;
    desktop::Host host = profile.host();
    fill_slots(host, profile, full);
    for (auto _ : state) {
        host.go(desktop::Screen::LoadPilot);
        benchmark::DoNotOptimize(host.slot_list.data());
    }
    if (host.slot_list.size() != full) state.SkipWithError("not every slot was listed");
}
BENCHMARK(enter_load_pilot)->Unit(benchmark::kMillisecond);

// The scan alone, without reading the files.
void scan_slots(benchmark::State& state) {
    const menus_test::Profile profile;
    desktop::Host host = profile.host();
    fill_slots(host, profile, full);
    for (auto _ : state) benchmark::DoNotOptimize(host.slots());
}
BENCHMARK(scan_slots)->Unit(benchmark::kMillisecond);

// Slots 0 to 998 taken: the pilot lands in 999. Written: the new file is
// saved and removed again outside the timing; preview: nothing is written.
void create_in_last_slot(benchmark::State& state) {
    const bool written = state.range(0) != 0;
    const menus_test::Profile profile;
    desktop::Host host = profile.host(!written);
    fill_slots(host, profile, full - 1);
    for (auto _ : state) {
        host.create_pilot("Ann Example", "ACE!", 0);
        if (host.slot != full - 1) state.SkipWithError("the pilot missed the last slot");
        if (written) {
            state.PauseTiming();
            std::filesystem::remove(profile.slot_file(full - 1));
            state.ResumeTiming();
        }
    }
}
BENCHMARK(create_in_last_slot)->ArgName("written")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
