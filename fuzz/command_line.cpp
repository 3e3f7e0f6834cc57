// The command line run in-process on argument lists made from the input: every
// option name, values from a table (the synthetic game data, a small data set
// with an HD pack, a mods directory, a game save, missions, demo names,
// numbers, id lists, cinematic names) and any text without a path separator,
// zero byte or line feed. The desktop is a stand-in that records the hand-off,
// so no run opens a window; a run that would write anywhere but its scratch
// folder, or fly more than a few hundred ticks, is skipped.
//
// A run ends with status 0 or 1. A failure ends with one line on standard error
// (after the HD warnings that precede a failed HD check); a success prints the
// usage text, exactly one report line or nothing, and only warnings and
// discovery problems on standard error. The desktop is reached exactly when a
// run succeeds without printing; help wins over everything but a benchmark
// without smoke frames. The same arguments run again give the same status and
// output.
// fuzz-options: -max_len=1024
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "assets/catalog_names.hpp"
#include "assets/png.hpp"
#include "check.hpp"
#include "morvay_vesk/arguments.hpp"
#include "morvay_vesk/run.hpp"
#include "morvay_vesk/usage.hpp"
#include "synthetic/game_data_set.hpp"
#include "synthetic/hd_pack.hpp"
#include "synthetic/legacy_save.hpp"
#include "synthetic/mod_content.hpp"
#include "synthetic/mod_package.hpp"
#include "synthetic/writers.hpp"

namespace {

namespace fs = std::filesystem;

// Ticks a run may fly at most.
constexpr std::uint64_t max_ticks = 600;

constexpr std::array<std::string_view, 21> options{"--benchmark",      "-h",
                                                   "--help",           "--schemas",
                                                   "--data",           "--validate-hd",
                                                   "--verify-assets",  "--profile-root",
                                                   "--mods",           "--validate-mods",
                                                   "--import-legacy",  "--output",
                                                   "--enabled",        "--headless",
                                                   "--ticks",          "--replay",
                                                   "--trace",          "--preview-cinematic",
                                                   "--smoke-frames",   "--screenshot",
                                                   "--preview-mission"};

constexpr std::array<std::string_view, 7> report_starts{
    "Wrote API v1 schemas to ", "HD pack: ", "Verified ", "Validated ", "Imported pilot to ", "tick=", "Replay tick="};

struct Sandbox {
    synthetic::TempDir dir = synthetic::TempDir::in_memory();
    fs::path root = dir.path();
    synthetic::GameData data{root / "data"};
    fs::path scratch = root / "out";
    fs::path work = root / "work";  // what the run is told; the process's own stays as it is
    std::vector<std::string> values;

    Sandbox() {
        synthetic::GameDataSet set = synthetic::GameDataSet::complete();
        set.briefings = true;
        set.write(root / "data");
        write_hd_data();
        write_mods();
        synthetic::LegacySave save;
        synthetic::write_file(root / "save.fil", save.bytes());
        fs::create_directories(root / "home");
        fs::create_directories(work);
        const std::string at = root.string();
        values = {at + "/data",
                  at + "/hd-data",
                  at + "/mods",
                  at + "/save.fil",
                  at + "/home",
                  at + "/missing",
                  at + "/out/schemas",
                  at + "/out/pilot.json",
                  at + "/out/trace.txt",
                  at + "/out",
                  at + "/out/",
                  "",
                  "base:sector_1_wave_1",
                  "base:sector_3_wave_9",
                  "test:nothing",
                  "Bad Id",
                  "0",
                  "5",
                  "120",
                  "-3",
                  "+7",
                  "99999999999",
                  "abc",
                  std::string(synthetic::complete_demo),
                  std::string(assets::names::palette),
                  "gunner",
                  "extra,gunner",
                  ",",
                  "broken",
                  "gunner,,extra",
                  "intro",
                  "end3",
                  "END1"};
        clear();
    }

    // The scratch folder empty again.
    void clear() const {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        fs::create_directories(scratch);
    }

    void write_hd_data() const {
        synthetic::GameData hd(root / "hd-data");
        const synthetic::Bytes picture = synthetic::ordinary_picture(8, 8);
        hd.add(0x10, std::string(assets::names::palette), synthetic::GamePalette().bytes());
        hd.add(0x100, "pics/ship.pic", picture);
        synthetic::write_file(hd.root() / "hd" / "ship.png", assets::encode_png(synthetic::hd_artwork(16, 16)));
        synthetic::HdManifest manifest;
        manifest.sequences.push_back({"ships", 0x100, 1, {synthetic::hd_frame(0, "ship.png", picture)}});
        synthetic::write_file(hd.root() / "hd" / "hd.json", synthetic::to_bytes(manifest.text()));
        hd.write();
    }

    // "gunner" replaces the forward guns by a scripted weapon, "extra" adds an
    // enemy, "broken" has no manifest.
    void write_mods() const {
        const fs::path mods = root / "mods";
        synthetic::ModPackage(mods / "gunner", "gunner")
            .manifest(synthetic::mod_manifest("gunner", "Gunner", "1.0.0", "scripts = [\"guns.rhai\"]\n"))
            .file("guns.rhai", R"(fn on_fire(event, state, random) { #{ commands: [["credits", 1]], state: state } })")
            .file("content.json",
                  R"({"overrides":["base:projectile_forward_guns"],"weapons":[{"id":"base:projectile_forward_guns",)"
                  R"("name":"Guns","damage":5,"speed":6,"cooldown":4,"behavior":"straight","target":"all",)"
                  R"("script":"guns.rhai"}]})");
        synthetic::ModPackage(mods / "extra", "extra")
            .file("content.json", synthetic::ContentJson().enemy("extra:drone").text());
        fs::create_directories(mods / "broken");
    }
};

// Any text that leads nowhere: no separator, and not "." or "..". A process
// argument never holds a zero byte; a line feed in one is echoed as it is in
// a message, which would then take more than a line.
std::string free_text(FuzzedDataProvider& in) {
    std::string text = in.ConsumeRandomLengthString(24);
    for (char& c : text) c = c == '/' || c == '\0' || c == '\n' ? '_' : c;
    if (text == "." || text == "..") text += "_";
    return text;
}

std::vector<std::string> arguments(FuzzedDataProvider& in, const Sandbox& box) {
    std::vector<std::string> list;
    for (int n = in.ConsumeIntegralInRange(0, 10); n > 0; --n) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
        case 1:
        case 2: list.emplace_back(options[in.ConsumeIntegralInRange<std::size_t>(0, options.size() - 1)]); break;
        case 3: list.push_back(free_text(in)); break;
        default: list.push_back(box.values[in.ConsumeIntegralInRange<std::size_t>(0, box.values.size() - 1)]); break;
        }
    }
    return list;
}

// Whether the run writes only into its scratch folder and flies a few
// hundred ticks at most. A relative path would be the fuzzer's own working
// directory.
bool contained(const morvay_vesk::Arguments& arguments, const Sandbox& box) {
    for (const std::string_view writer : {"--schemas", "--output", "--trace"}) {
        const auto value = arguments.value(writer);
        if (value && !value->starts_with(box.scratch.string() + "/")) return false;
    }
    if (const auto ticks = arguments.value("--ticks")) {
        std::string_view digits = *ticks;
        if (digits.starts_with('+')) digits.remove_prefix(1);
        std::uint64_t count = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (error == std::errc::result_out_of_range || (error == std::errc() && count > max_ticks)) return false;
    }
    return true;
}

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    bool desktop = false;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome run(const Sandbox& box, const std::vector<std::string>& list) {
    std::ostringstream out;
    std::ostringstream err;
    bool desktop = false;
    const fs::path home = box.root / "home";
    const morvay_vesk::Process process{
        .arguments = list,
        .environment = [&](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home.string();
            return std::nullopt;
        },
        .executable = [&] { return box.root / "program" / "morvay-vesk"; },
        .working_directory = [&] { return box.work; },
        .default_base = box.root / "share" / "morvay-vesk",
        .out = out,
        .err = err,
        .desktop = [&](auto&&...) { desktop = true; },
    };
    const int status = morvay_vesk::main(process);
    return {status, out.str(), err.str(), desktop};
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        check(end != std::string_view::npos);  // every line ends with a line feed
        out.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return out;
}

bool problem_line(std::string_view line) { return line.starts_with("HD: ") || line.starts_with("Discovery: "); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Sandbox box;
    FuzzedDataProvider in(data, size);
    const std::vector<std::string> list = arguments(in, box);
    const morvay_vesk::Arguments scan(list);
    if (!contained(scan, box)) return 0;

    box.clear();
    const Outcome first = run(box, list);
    check(first.status == 0 || first.status == 1);
    const auto err = lines(first.err);
    const auto out = lines(first.out);
    const bool benchmark_refused = scan.flag("--benchmark") && !scan.value("--smoke-frames");
    if (first.status == 1) {
        check(!err.empty() && !err.back().empty() && !first.desktop);
        for (std::size_t i = 0; i + 1 < err.size(); ++i) check(err[i].starts_with("HD: "));
        if (benchmark_refused) check(first.err == "--benchmark requires --smoke-frames\n" && first.out.empty());
    } else {
        check(!benchmark_refused);
        for (const auto line : err) check(problem_line(line));
        if (scan.flag("-h") || scan.flag("--help")) {
            check(first.out == morvay_vesk::usage_text && !first.desktop);
        } else if (first.out.empty()) {
            check(first.desktop);
        } else {
            check(out.size() == 1 && !first.desktop);
            bool known = false;
            for (const auto start : report_starts) known = known || out[0].starts_with(start);
            check(known);
        }
    }

    box.clear();
    check(run(box, list) == first);
    return 0;
}
