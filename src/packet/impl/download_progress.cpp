#include "packet/impl/download_progress.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quill::packet {

void DownloadProgress::add(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    downloaded_ += bytes;
}

std::uint64_t DownloadProgress::downloaded() const {
    std::lock_guard lock(mutex_);
    return downloaded_;
}

namespace {

// A whole number for an event. The figures divide by what the peer and the clock make of them (a
// tiny interval, a requested total near the top of 64 bits), so a double may lie beyond every
// integer; converting such a one is undefined, so it is held to the range first (NaN: 0).
std::int64_t clamped(double value) {
    constexpr double kLargest = 9.0e18;  // below 2^63, exactly representable
    if (!(value > 0)) return 0;
    return static_cast<std::int64_t>(std::min(value, kLargest));
}

}  // namespace

Json progress_payload(std::uint64_t downloaded, std::uint64_t previous, double interval_seconds, std::uint64_t requested_total) {
    double speed = 0;  // KB/s; a decrease counts as nothing
    if (interval_seconds > 0 && downloaded > previous) {
        speed = static_cast<double>(downloaded - previous) / interval_seconds / 1024.0;
    }
    const double left = std::max(0.0, static_cast<double>(requested_total) - static_cast<double>(downloaded));
    const double remaining = speed > 0 ? std::floor(left / (speed * 1024.0)) : 0.0;
    const double progress =
        requested_total == 0 ? 0.0 : std::round(static_cast<double>(downloaded) / static_cast<double>(requested_total) * 100.0);
    return Json{{"progress", clamped(progress)},
                {"speed_kb", std::isfinite(speed) ? Json(clamped(std::round(speed))) : Json(nullptr)},
                {"remaining_seconds", clamped(remaining)},
                {"downloaded_kb", downloaded / 1024},
                {"total_bytes", requested_total}};
}

Json final_progress_payload(std::uint64_t requested_total) {
    return Json{{"progress", 100},
                {"speed_kb", 0},
                {"remaining_seconds", 0},
                {"downloaded_kb", requested_total / 1024},
                {"total_bytes", requested_total}};
}

ProgressReporter::ProgressReporter(std::shared_ptr<const DownloadProgress> progress, std::uint64_t requested_total, ProgressSink sink)
    : thread_([this, progress = std::move(progress), requested_total, sink = std::move(sink)]() mutable {
          run(std::move(progress), requested_total, std::move(sink));
      }) {}

ProgressReporter::~ProgressReporter() { finish(); }

void ProgressReporter::finish() {
    finished_.set();
    if (thread_.joinable()) thread_.join();
}

void ProgressReporter::run(std::shared_ptr<const DownloadProgress> progress, std::uint64_t requested_total, ProgressSink sink) {
    using SampleClock = std::chrono::steady_clock;
    auto sampled_at = SampleClock::now();
    std::uint64_t previous = 0;
    while (!finished_.is_set()) {
        const std::uint64_t downloaded = progress->downloaded();
        const auto now = SampleClock::now();
        const double interval = std::chrono::duration<double>(now - sampled_at).count();
        sink(progress_payload(downloaded, previous, interval, requested_total));
        sampled_at = now;
        previous = downloaded;
        // Woken at once when the download ends, so its last event follows without delay.
        finished_.wait_for(std::chrono::seconds(1));
    }
    sink(final_progress_payload(requested_total));
}

}  // namespace quill::packet
