#pragma once
// Pausing downloads: each running download holds a stop flag registered under its build id, and a
// pause request sets the flag of that id. The process keeps one registry (pause_registry()).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sync.hpp"

namespace quill::packet {

class StopFlag {
public:
    void set();
    bool is_set() const;
    // Waits up to `duration`, returning early once the flag is set; whether it is set.
    bool wait_for(std::chrono::steady_clock::duration duration) const;

private:
    mutable platform::Mutex mutex_;
    mutable platform::ConditionVariable changed_;
    bool set_ = false;
};

class PauseRegistry {
public:
    // A fresh flag under `id`, replacing any earlier one. Entries are never removed.
    std::shared_ptr<StopFlag> start(std::string_view id);
    // Sets the flag of `id`, when there is one.
    void pause(std::string_view id);

private:
    platform::Mutex mutex_;
    std::map<std::string, std::shared_ptr<StopFlag>, std::less<>> flags_;
};

// The process-wide registry, shared by client_update and pause_download.
PauseRegistry& pause_registry();

}  // namespace quill::packet
