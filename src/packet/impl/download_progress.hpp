#pragma once
// A download's progress and the reporter thread that turns it into events once a second, ending
// with one event of progress 100 that tells the interface the download is over (finished, paused
// or failed alike).

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "common/json.hpp"
#include "packet/impl/pause_registry.hpp"
#include "platform/sync.hpp"

namespace quill::packet {

// Shared between the download and its reporter.
class DownloadProgress {
public:
    void add(std::uint64_t bytes);
    std::uint64_t downloaded() const;

private:
    mutable platform::Mutex mutex_;
    std::uint64_t downloaded_ = 0;
};

// One periodic event. `interval_seconds` is the time since the previous sample, whose downloaded
// figure was `previous`; `requested_total` is the size of the files asked for. The remaining time
// counts what this download still has to fetch, not the whole build: an update of a few files of
// a large build takes seconds, not the build's minutes.
Json progress_payload(std::uint64_t downloaded, std::uint64_t previous, double interval_seconds, std::uint64_t requested_total);
// The last event.
Json final_progress_payload(std::uint64_t requested_total);

using ProgressSink = std::function<void(const Json& payload)>;

// Samples `progress` right away and then every second until finish(), then sends the last event.
// finish() (or the destructor) waits for that last event, so it comes before the download answers.
class ProgressReporter {
public:
    ProgressReporter(std::shared_ptr<const DownloadProgress> progress, std::uint64_t requested_total, ProgressSink sink);
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    void finish();

private:
    void run(std::shared_ptr<const DownloadProgress> progress, std::uint64_t requested_total, ProgressSink sink);

    StopFlag finished_;
    std::thread thread_;
};

}  // namespace quill::packet
