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

Result<FileReader> FileReader::open(const std::filesystem::path& path) {
    // Shared with writers and deleters, as another program may hold a game file open.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(os_error(last_os_error_code()));
    FileReader reader(reinterpret_cast<std::intptr_t>(file), false, 0);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info)) {
        reader.regular_ = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        reader.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    return reader;
}

FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)), regular_(other.regular_), size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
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

Result<std::size_t> FileReader::read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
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
