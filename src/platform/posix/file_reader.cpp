/*
 * Owns an open descriptor, hands it on by move, and fills a caller's buffer from it until the
 * buffer is full or the data ends.
 */
#include "platform/file_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os_error.hpp"

namespace quill::platform {

FileReader::FileReader(FileReader&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), regular_(other.regular_), size_(other.size_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0) ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
        regular_ = other.regular_;
        size_ = other.size_;
    }
    return *this;
}

FileReader::~FileReader() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// A result shorter than `into` means the end was reached, because short reads are continued: 10
// bytes wanted and 4 got leads to a second read of 6 at position 4.
Result<std::size_t> FileReader::read(std::span<std::uint8_t> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(static_cast<int>(handle_), into.data() + filled, into.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(os_error(errno));
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace quill::platform
