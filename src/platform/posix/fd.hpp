#pragma once
// An owned file descriptor of this system's implementation, closed when it goes.

#include <unistd.h>

#include <utility>

namespace quill::platform::posix {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports what close reports: a delayed write error shows up here.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

}  // namespace quill::platform::posix
