/*
 * Frame-loop helpers: clamping frame time, the one-line benchmark report and its sample window,
 * and writing an audio capture to disk. The capture is taken out of the mixer under the device
 * lock, then encoded and written with an atomic write.
 */
#include <algorithm>

#include "desktop/host/shell.hpp"
#include "sound/capture.hpp"
#include "persistence/atomic_write.hpp"

namespace desktop {

std::uint64_t elapsed_ns(std::int64_t previous, std::int64_t now) {
    // A clock that stands still or runs backwards gives 0, and a long stall is cut to
    // `max_frame_ns`.
    if (now <= previous) return 0;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(now - previous), max_frame_ns);
}

double percentile(const std::vector<double>& sorted, std::uint32_t percent) {
    if (sorted.empty()) return 0;
    // Nearest rank by truncation: for 10 samples, p95 reads index 9*95/100 = 8 and p50 reads index
    // 4.
    return sorted[(sorted.size() - 1) * percent / 100];
}

std::string benchmark_line(BenchmarkFigures figures) {
    // `strong_order` gives doubles a total order, so NaN values cannot break the sort. The figures
    // come by value, so the caller's vectors stay unsorted.
    const auto order = [](double a, double b) { return std::strong_order(a, b) < 0; };
    std::sort(figures.work.begin(), figures.work.end(), order);
    std::sort(figures.frame.begin(), figures.frame.end(), order);
    return fmt::format(
        "benchmark renderer={} size={}x{} scale={} hd={} startup_ms={:.2f} samples={} work_p50_ms={:.2f} "
        "work_p95_ms={:.2f} frame_p50_ms={:.2f} frame_p95_ms={:.2f}",
        figures.renderer, figures.width, figures.height, figures.scale, figures.hd, figures.startup_ms,
        figures.work.size(), percentile(figures.work, 50), percentile(figures.work, 95), percentile(figures.frame, 50),
        percentile(figures.frame, 95));
}

bool keeps_sample(std::uint32_t count, std::optional<std::uint32_t> smoke_frames) {
    // Counts 0..4 are warm-up frames and are dropped. In a smoke run of N frames, the last frame
    // is dropped too: with N = 10, counts 5..8 are kept. The widening keeps `count + 1` from
    // wrapping.
    if (count < 5) return false;
    return !smoke_frames || std::uint64_t{count} + 1 < *smoke_frames;
}

std::string write_capture(Host& host, const std::filesystem::path& path) {
    if (!host.audio) throw core::Error("audio capture requires an available SDL output device");
    std::optional<audio::AudioCapture> capture =
        host.audio->with_mixer([](audio::Mixer& mixer) { return std::exchange(mixer.capture, std::nullopt); });
    if (!capture) throw core::Error("audio capture was not started");
    const auto nonzero = std::count_if(capture->samples.begin(), capture->samples.end(), [](auto s) { return s != 0; });
    std::string line = fmt::format("Audio capture: rate={} frames={} nonzero_samples={} file={}", capture->rate,
                                   capture->samples.size() / 2, nonzero, path.string());
    const std::vector<std::uint8_t> bytes = sound::encode_capture(capture->samples, capture->rate);
    persistence::atomic_write(path, bytes);
    return line;
}

}  // namespace desktop
