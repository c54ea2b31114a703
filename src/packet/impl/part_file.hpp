#pragma once
// A downloaded file on its way in: the chunks go to a temporary file beside the target, which takes
// the target's place in one step only when the file is complete. So a download never holds a whole
// file in memory, the target never holds part of a file, and an unfinished file (paused, failed,
// refused) leaves nothing behind: the temporary file goes with the object.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>

#include "common/error.hpp"

namespace quill::packet {

class PartFile {
public:
    // Creates the target's missing parent folders and the temporary file.
    static Result<PartFile> create(const std::filesystem::path& target);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;
    ~PartFile();

    Result<void> append(std::span<const std::uint8_t> bytes);
    // Flushes the complete file to the disk and moves it over the target, so that a power cut never
    // leaves a target of the right name and the wrong bytes.
    Result<void> commit();

private:
    PartFile(std::filesystem::path target, std::filesystem::path temporary, std::ofstream file);

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once committed or moved from
    std::ofstream file_;
};

// Whether `name` is a temporary file's name as PartFile makes them: "." + name + "." + 12 hex
// digits + ".part".
bool is_part_file_name(std::string_view name);

// Removes the temporary files that a killed download left anywhere below `folder` (links never
// followed, only regular files of that name form).
void remove_stale_part_files(const std::filesystem::path& folder);

}  // namespace quill::packet
