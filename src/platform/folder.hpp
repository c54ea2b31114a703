#pragma once
// Work inside a folder through an open handle of it, never through a link: a game folder's tree and
// the launcher's own folders are walked and changed relative to folders held open, one element at a
// time, so that a folder swapped for a link after it was looked at is never followed. On Windows a
// link is any reparse point (a symbolic link, a junction, a mount point). Every `name` handed to
// these calls is one plain element of a path.
//
// A link found where a file or a folder was asked for fails with ErrorKind::Link ("a link, never
// followed") and is left as it is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "platform/file_reader.hpp"
#include "platform/files.hpp"
#include "platform/folder_entries.hpp"

namespace quill::platform {

enum class FileMove {
    Moved,            // the entry now stands at its new name
    OtherFileSystem,  // a rename cannot cross file systems (EXDEV; STATUS_NOT_SAME_DEVICE on Windows)
    Link,             // a link stood there (or, on Windows, was asked to move): left where it is
    Failed,           // anything else; the entry is where it was
};

struct NewFile {
    bool owner_only = false;     // readable and writable by the current user alone
    bool write_through = false;  // Windows: a rename through the file's handle is on the disk when it returns
};

class TemporaryFile;

class Folder {
public:
    // The folder at `path`, which must not itself be a link (ErrorKind::Link); the folders above it
    // are taken as the system resolves them: that is the place the player or the system chose.
    static Result<Folder> open(const std::filesystem::path& path);
    // The folder at `path` where `path` itself may be a link, followed: a folder an operator named
    // on a command line.
    static Result<Folder> open_resolved(const std::filesystem::path& path);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // The folder `name` inside this one.
    Result<Folder> open_folder(const std::filesystem::path& name) const;
    // The same, made first when it is missing.
    Result<Folder> make_folder(const std::filesystem::path& name) const;

    // The entries but "." and "..", each as it is, never followed.
    Result<std::vector<FolderEntry>> list() const;
    // What `name` is, not followed; Missing when it cannot be looked at.
    EntryKind kind_of(const std::filesystem::path& name) const;

    // Removes the file, link or empty folder `name`, but only while it still is `kind`: an entry
    // that became a link since it was listed fails with ErrorKind::Link, anything else that
    // changed with ErrorKind::InvalidData. A link goes as itself, never what it points to; where
    // the system cannot tell the link itself from what it points to (Wine), it stays (Link).
    Result<void> remove(const std::filesystem::path& name, EntryKind kind) const;

    // Renames the entry `name`, while it still is `kind`, to `to_name` in `to` (which may be this
    // folder), replacing a file that stands there. A link moves as itself; on Windows a link is
    // not moved at all (FileMove::Link), as a rename there is not to be trusted everywhere (Wine
    // moves the folder a Unix link points to).
    FileMove move(const std::filesystem::path& name, EntryKind kind, const Folder& to,
                  const std::filesystem::path& to_name) const;

    // The file `name` opened for reading (a folder or a pipe there opens too: FileReader says so).
    Result<FileReader> open_file(const std::filesystem::path& name) const;
    // A new file `name`; fails when anything, a link included, stands there already.
    Result<TemporaryFile> create_file(const std::filesystem::path& name, NewFile how = {}) const;

    // Replaces the file `name` with `bytes` so that it holds the old contents or the new ones whole
    // at every moment, a crash or power cut included: the bytes go to `name` + ".tmp" (a leftover
    // there goes first, a link as itself), readable by the owner only, which is flushed and renamed
    // over `name` in one step, and the folder is flushed. Flush::No skips both flushes (for
    // measurements only). On failure `name` is untouched and the temporary file removed. Once the
    // rename has landed the call succeeds: a failed flush of the folder after it goes to
    // `unflushed` when given.
    Result<void> replace_file(const std::filesystem::path& name, std::span<const std::uint8_t> bytes, Flush flush = Flush::Yes,
                              std::optional<Error>* unflushed = nullptr) const;

    // Whether `other` is this very folder (the same file system object), however either was reached.
    bool is_same(const Folder& other) const;

    // Flushes the folder's entries to the disk (where the system flushes renames otherwise, nothing).
    Result<void> flush() const;

    // The text of the link `name`, and a new link `name` with that text: how a link is copied to
    // another file system. Unavailable on Windows, whose links are never copied.
    Result<std::string> read_link(const std::filesystem::path& name) const;
    Result<void> make_link(const std::filesystem::path& name, const std::string& target) const;

    // The descriptor (a HANDLE on Windows), for the platform layer's own use.
    std::intptr_t native() const { return handle_; }

private:
    explicit Folder(std::intptr_t handle) : handle_(handle) {}

    std::intptr_t handle_;
};

// A file this process made in a folder, written from start to end, that goes with the object
// unless it was put in place: what a download or a replacement writes before the file it stands
// for may change.
class TemporaryFile {
public:
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& name() const { return name_; }
    std::uint64_t size() const { return size_; }

    // Appends `bytes`.
    Result<void> write(std::span<const std::uint8_t> bytes);
    // Reads from `offset` as far as the file goes: fewer bytes only at its end.
    Result<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;
    // Flushes the contents to the disk.
    Result<void> flush();
    // Gives the file the last write time (and here the permissions) of `original`, as a copy tool would.
    Result<void> take_times_of(const FileReader& original);
    enum class LinkThere { Replace, Refuse };
    // Renames the file over `name` in its folder, replacing a file that stands there, and a link
    // (itself, never what it points to) unless `link_there` refuses it (ErrorKind::Link); from then
    // on the file stays when the object goes.
    Result<void> place_as(const std::filesystem::path& name, LinkThere link_there = LinkThere::Replace);

private:
    friend class Folder;
    TemporaryFile(std::intptr_t file, std::intptr_t folder, std::filesystem::path name)
        : file_(file), folder_(folder), name_(std::move(name)) {}

    std::intptr_t file_;
    std::intptr_t folder_;  // a handle of the folder of its own
    std::filesystem::path name_;
    std::uint64_t size_ = 0;
    bool placed_ = false;
};

// The error of a link met where a file or folder was asked for.
inline Error link_refused() { return Error{ErrorKind::Link, "a link, never followed"}; }

}  // namespace quill::platform
