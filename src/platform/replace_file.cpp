// Whole-file replacement on top of each system's Folder: the same steps on both.

#include "platform/files.hpp"
#include "platform/folder.hpp"

namespace quill::platform {

Result<void> Folder::replace_file(const std::filesystem::path& name, std::span<const std::uint8_t> bytes, Flush flush,
                                  std::optional<Error>* unflushed) const {
    std::filesystem::path temporary = name;
    temporary += ".tmp";
    // A leftover from an earlier crash, or a link planted in its place, goes first (the link as
    // itself), so the new file is made afresh and private; if it cannot go, the creation fails.
    if (const EntryKind leftover = kind_of(temporary); leftover == EntryKind::File || leftover == EntryKind::Link) {
        (void)remove(temporary, leftover);
    }
    auto file = create_file(temporary, NewFile{.owner_only = true, .write_through = flush == Flush::Yes});
    if (!file) return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written) return written;
    if (flush == Flush::Yes) {
        if (auto flushed = file->flush(); !flushed) return flushed;
    }
    if (auto placed = file->place_as(name); !placed) return placed;
    if (flush == Flush::Yes) {
        // The rename itself is durable only once the folder's entry is on the disk.
        if (auto flushed = this->flush(); !flushed && unflushed != nullptr) *unflushed = flushed.error();
    }
    return {};
}

Result<void> replace_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, Flush flush,
                                     std::optional<Error>* unflushed) {
    auto folder = Folder::open_resolved(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    if (!folder) return std::unexpected(folder.error());
    return folder->replace_file(path.filename(), bytes, flush, unflushed);
}

}  // namespace quill::platform
