#pragma once
// An owned kernel handle of this system's implementation, closed when it goes.

#include <windows.h>

#include <cstdint>
#include <utility>

namespace quill::platform::windows {

// The system handle behind the integer the shared headers keep it as.
inline HANDLE native_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(std::exchange(handle_, nullptr));
    }

private:
    HANDLE handle_ = nullptr;  // INVALID_HANDLE_VALUE is kept as null too
};

}  // namespace quill::platform::windows
