#pragma once
// A downloaded file on its way in: the chunks go to a temporary file made beside the target in the
// target's folder (held open, never reached through a link), which takes the target's place in one
// step, renamed within that folder, only when the file is whole and right. So a download never
// holds a whole file in memory, the target never holds part of a file or a wrong one, and an
// unfinished or refused file leaves nothing behind: the temporary file goes with the object.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "catalogue/records.hpp"
#include "common/error.hpp"
#include "crypto/md5.hpp"
#include "platform/folder.hpp"

namespace quill::packet {

// What a finished file must be to be put in place.
struct Expected {
    std::uint64_t size = 0;      // exactly this many bytes
    catalogue::Md5Digest md5{};  // the catalogue's digest
    bool md5_decides = true;     // false: a file the check never looks at, placed whatever its digest
};

enum class Placed {
    AsExpected,
    OtherDigest,  // a file whose digest does not decide, placed although it differs from the catalogue's
};

class PartFile {
public:
    // Makes the temporary file for the file `name` of `folder`.
    static Result<PartFile> create(const platform::Folder& folder, const std::filesystem::path& name);

    PartFile(PartFile&& other) noexcept = default;
    PartFile& operator=(PartFile&&) = delete;
    PartFile(const PartFile&) = delete;

    Result<void> append(std::span<const std::uint8_t> bytes);
    std::uint64_t size() const { return file_.size(); }

    // Puts the file in place of its target when it holds exactly `expected.size` bytes and, where
    // the digest decides, the catalogue's MD5 (taken from the bytes as they were appended); else it
    // fails (ErrorKind::InvalidData), the temporary file is removed and the old file kept. The
    // contents are flushed to the disk before the rename, so a power cut never leaves a target of
    // the right name and the wrong bytes. A link standing at the target by now is left in place
    // (ErrorKind::Link).
    Result<Placed> commit(const Expected& expected);

private:
    PartFile(platform::TemporaryFile file, std::filesystem::path target) : file_(std::move(file)), target_(std::move(target)) {}

    platform::TemporaryFile file_;
    std::filesystem::path target_;  // its name in the folder
    crypto::Md5Hasher hasher_;      // fed with every appended byte
    bool digest_ok_ = false;        // false once MD5 was not to be had
};

// Whether `name` is a temporary file's name as PartFile makes them: "." + name + "." + 12 hex
// digits + ".part".
bool is_part_file_name(std::string_view name);

// Removes the temporary files that a killed download left anywhere below `folder` (links never
// followed, only regular files of that name form).
void remove_stale_part_files(const std::filesystem::path& folder);

}  // namespace quill::packet
