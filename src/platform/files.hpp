#pragma once
// Files whose handling differs between systems: reading a file that may be in use, replacing a
// file's contents safely, saving a program, and taking over the path of a program that may still
// be running.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quill::platform {

// The file name suffix of programs: ".exe" on Windows, none here.
std::string_view executable_suffix();

// The separator the launcher joins path pieces with: a backslash on Windows, "/" here.
char path_separator();

struct FileContents {
    std::vector<std::uint8_t> bytes;
    std::optional<Error> stopped_by;  // a read error part-way; `bytes` holds what came before it
};

// Whether `path` (UTF-8) names a place on this machine by an absolute path: here it begins with
// "/"; on Windows a drive letter, a colon and a separator ("C:\"), never a network share
// ("\\server\share"), a device or verbatim path ("\\.\", "\\?\"), nor a path relative to a drive
// or to the current drive's root.
bool is_absolute_local_path(std::string_view path);

// Reads the whole file. Fails only when it cannot be opened.
Result<FileContents> read_file(const std::filesystem::path& path);

// Reads the whole file; a read error part-way fails too, so only a whole file is ever answered.
inline Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
    auto contents = read_file(path);
    if (!contents) return std::unexpected(contents.error());
    if (contents->stopped_by) return std::unexpected(*contents->stopped_by);
    return std::move(contents->bytes);
}

// Writes `bytes` as a program file, creating it or replacing what is there; here it also gets the
// execute permission.
Result<void> save_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Whether a write waits until its bytes are on the disk.
enum class Flush { Yes, No };

// Replaces the file at `path` with `bytes` so that the path holds the old contents or the new ones
// whole at every moment, a crash or power cut included: Folder::replace_file in the folder of
// `path`, which may itself be a link (a file an operator named); the launcher's own folders refuse
// links (Folder::open). The file is readable and writable by its owner only. Once the rename has
// landed the call succeeds: a failed flush of the folder after it goes to `unflushed` when given
// (the new contents are in place, only not yet sure to survive a power cut).
Result<void> replace_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                     Flush flush = Flush::Yes, std::optional<Error>* unflushed = nullptr);

// Moves `from` to `to`, replacing whatever is at `to` in one step.
Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

struct WaitBounds {
    std::chrono::milliseconds limit;     // give up after this long
    std::chrono::milliseconds interval;  // pause between two looks
};

// Waits until the program file at `path` may be replaced by rename_replacing. Here that is as soon
// as no process (other than this one) runs it, and the file stays in place until the rename, so
// the path never stands empty. Where a running program's file cannot be replaced (Windows), the
// file is deleted, retrying while its process still holds it. False when the limit passed first.
bool wait_until_replaceable(const std::filesystem::path& path, WaitBounds bounds);

}  // namespace quill::platform
