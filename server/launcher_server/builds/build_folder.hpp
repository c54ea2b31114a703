#pragma once
// An open handle on one build's folder, taken when the catalogue is read. Files are opened through
// it, so a catalogue keeps serving the folder it digested even after the operator has put a new
// copy of the build in its place: a download that has begun finishes from the files it started
// with, and never mixes two versions of one file.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "common/error.hpp"

namespace quill::server {

// A file descriptor, closed with the object.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd();
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class BuildFolder {
public:
    static Result<BuildFolder> open(const std::filesystem::path& folder);
    // A file below the folder, by its path inside the build (plain names joined with "/").
    Result<OwnedFd> open_file(std::string_view inside) const;

private:
    explicit BuildFolder(OwnedFd fd) : fd_(std::move(fd)) {}
    OwnedFd fd_;
};

}  // namespace quill::server
