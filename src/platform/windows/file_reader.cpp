/*
 * Reads an open file in sequence and owns its handle, which is closed on destruction or when
 * another reader is assigned over it. `kNone` marks a reader without a handle, as a move leaves
 * its source.
 */
#include "platform/file_reader.hpp"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform {
namespace {

using windows::native_handle;
constexpr std::intptr_t kNone = -1;  // INVALID_HANDLE_VALUE's value

}  // namespace

FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), regular_(other.regular_), size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    // Without this check, self-assignment would close the handle and then keep its stale value.
    if (this != &other) {
        if (handle_ != kNone) ::CloseHandle(native_handle(handle_));
        handle_ = std::exchange(other.handle_, kNone);
        regular_ = other.regular_;
        size_ = other.size_;
    }
    return *this;
}

FileReader::~FileReader() {
    if (handle_ != kNone) ::CloseHandle(native_handle(handle_));
}

// Fills `into` as far as the file goes: a count below its size means the end was reached, and 0
// for a non-empty span means nothing was left. After an error, bytes already read are not
// reported.
Result<std::size_t> FileReader::read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        // ReadFile takes a 32-bit count, so a larger span is read in steps of at most 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size() - filled, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(native_handle(handle_), into.data() + filled, want, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
            return std::unexpected(os_error(static_cast<int>(error)));
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

}  // namespace quill::platform
