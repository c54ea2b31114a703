#pragma once
// A downloaded file on its way in: the chunks go to a temporary file beside the target, which takes
// the target's place in one step only when the file is complete. So a download never holds a whole
// file in memory, the target never holds part of a file, and an unfinished file (paused, failed,
// refused) leaves nothing behind: the temporary file goes with the object.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

#include "common/io_error.hpp"

namespace quill::packet {

class PartFile {
public:
    // Creates the target's missing parent folders and the temporary file.
    static IoResult<PartFile> create(const std::filesystem::path& target);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    ~PartFile();

    IoResult<void> append(std::span<const std::uint8_t> bytes);
    // Moves the complete file over the target.
    IoResult<void> commit();

private:
    PartFile(std::filesystem::path target, std::filesystem::path temporary, std::ofstream file);

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once committed or moved from
    std::ofstream file_;
};

}  // namespace quill::packet
