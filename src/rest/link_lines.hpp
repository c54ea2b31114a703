#pragma once
// The lines that report the links a walk of a game folder met and left in place, each line once:
// every entry below a folder swapped for a link meets that same link. Safe to fill from the
// parallel-loop pool's threads.

#include <filesystem>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

#include "common/error.hpp"
#include "common/utf8_path.hpp"
#include "platform/sync.hpp"

namespace quill::rest {

class LinkLines {
public:
    explicit LinkLines(std::string prefix) : prefix_(std::move(prefix)) {}

    // Keeps `error` when it is a link's (ErrorKind::Link); its message already names the place.
    void note(const Error& error) {
        if (error.kind != ErrorKind::Link) return;
        const std::lock_guard lock(mutex_);
        lines_.insert(prefix_ + error.message);
    }
    // The same for an error about the entry at `path`.
    void note(const std::filesystem::path& path, const Error& error) {
        if (error.kind == ErrorKind::Link) note(Error{error.kind, utf8_of(path) + ": " + error.message});
    }

    void write(std::ostream& out) const {
        const std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) out << (line + "\n");
        out << std::flush;
    }

private:
    std::string prefix_;
    mutable platform::Mutex mutex_;
    std::set<std::string> lines_;
};

}  // namespace quill::rest
