#pragma once
// Disk facts and whole-volume operations.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/error.hpp"

namespace quill::platform {

// The bytes the calling user may still write on the volume that holds (or would hold) `path`. Here:
// the file system of the nearest existing ancestor of `path` (relative paths from the working
// folder). On Windows: the volume named by drive_volume_name(path).
Result<std::uint64_t> available_space(const std::filesystem::path& path);

// The volume a Windows free-space query is asked about: "C:" when the second character is ":",
// else the empty name (the system then answers for the working folder's volume).
inline std::string_view drive_volume_name(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view{};
}

// Waits until everything written to the volume that holds `path` is on the disk (syncfs here), so
// that a copy may be trusted before its original is removed.
Result<void> flush_volume(const std::filesystem::path& path);

}  // namespace quill::platform
