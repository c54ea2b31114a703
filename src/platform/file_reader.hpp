#pragma once
// A file opened for reading in large blocks, closed when it goes: the size comes from the open
// handle, so a file can be judged by its size before a byte of it is read. Files are opened through
// the folder that holds them (platform/folder.hpp), never through a link.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error.hpp"

namespace quill::platform {

class FileReader {
public:
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    bool is_regular() const { return regular_; }
    std::uint64_t size() const { return size_; }

    // Fills `into` as far as the file goes: fewer bytes only at its end, 0 once it is reached.
    Result<std::size_t> read(std::span<std::uint8_t> into);

private:
    friend class Folder;
    friend class TemporaryFile;
    FileReader(std::intptr_t handle, bool regular, std::uint64_t size)
        : handle_(handle), regular_(regular), size_(size) {}

    std::intptr_t handle_ = -1;  // a descriptor here, a HANDLE on Windows
    bool regular_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace quill::platform
