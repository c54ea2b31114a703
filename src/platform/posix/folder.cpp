/*
 * Works on folder entries relative to an open folder descriptor, so that renaming or swapping the
 * folder on its path does not redirect the work. A Folder opens, makes, lists, moves and removes
 * entries, and hands out a FileReader for an existing file or a TemporaryFile for a new one. The
 * TemporaryFile is written, flushed if need be, then renamed to its final name by place_as;
 * destroyed before that, it deletes its file. Removing and moving first compare the entry's kind
 * with the one the caller saw earlier.
 */
#include "platform/folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/os_error.hpp"
#include "platform/posix/fd.hpp"

namespace quill::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

EntryKind entry_kind_at(int folder, const char* name) {
    struct stat info {};
    // Every failure of the look reads as Missing, not just ENOENT. AT_SYMLINK_NOFOLLOW is what
    // lets a link show up as Link rather than as its target.
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
    return kind_of_mode(info.st_mode);
}

// Why an open of `name` with O_NOFOLLOW failed: a link there (ELOOP, or ENOTDIR for a link where a
// folder was asked for) is told apart from everything else.
Error link_or_os_error(int error, int folder, const char* name) {
    // The error code alone does not settle it: a plain file where a folder was asked for also
    // gives ENOTDIR, but the look finds File and the system's error is kept.
    if ((error == ELOOP || error == ENOTDIR) && entry_kind_at(folder, name) == EntryKind::Link) return link_refused();
    return os_error(error);
}

// An entry that is no longer what the walk saw.
Result<void> still_listed_as(int folder, const char* name, EntryKind kind) {
    const EntryKind now = entry_kind_at(folder, name);
    if (now == kind) return {};
    if (now == EntryKind::Link) return std::unexpected(link_refused());
    if (now == EntryKind::Missing) return std::unexpected(os_error(ENOENT));
    // Reached when, say, a File was listed and a Folder now has its name.
    return fail(ErrorKind::InvalidData, "changed since it was listed");
}

struct FolderStreamClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

int folder_fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path) { return entry_kind_at(AT_FDCWD, path.c_str()); }

Result<Folder> Folder::open(const std::filesystem::path& path) {
    // O_NOFOLLOW applies to the last element only; links earlier in the path are still followed.
    const int fd = ::open(path.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(link_or_os_error(errno, AT_FDCWD, path.c_str()));
    return Folder(fd);
}

// Unlike open, this accepts a path whose last element is a link and opens the folder it leads to.
Result<Folder> Folder::open_resolved(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0) return last_error();
    return Folder(fd);
}

Folder::Folder(Folder&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its number, which
    // the system may give to another file.
    if (this != &other) {
        if (handle_ >= 0) ::close(folder_fd(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

Folder::~Folder() {
    if (handle_ >= 0) ::close(folder_fd(handle_));
}

// `name` should be relative: openat ignores the folder handle for an absolute path.
Result<Folder> Folder::open_folder(const std::filesystem::path& name) const {
    const int fd = ::openat(folder_fd(handle_), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(link_or_os_error(errno, folder_fd(handle_), name.c_str()));
    return Folder(fd);
}

// A folder already there counts as success and is opened, so the call can be repeated. The mode
// 0777 is narrowed by the umask.
Result<Folder> Folder::make_folder(const std::filesystem::path& name) const {
    // mkdirat never follows a link at `name`: it fails with EEXIST, and the open below refuses it.
    if (::mkdirat(folder_fd(handle_), name.c_str(), 0777) != 0 && errno != EEXIST) return last_error();
    return open_folder(name);
}

Result<std::vector<FolderEntry>> Folder::list() const {
    // A description of its own, so the listing's position is not shared with this handle.
    const int fd = ::openat(folder_fd(handle_), ".", kFolderFlags);
    if (fd < 0) return last_error();
    // On success the stream owns fd, and closedir closes it. On failure fd is still ours, and
    // errno is saved before close can change it.
    std::unique_ptr<DIR, FolderStreamClose> dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return last_error();
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
            case DT_DIR: kind = EntryKind::Folder; break;
            case DT_REG: kind = EntryKind::File; break;
            case DT_LNK: kind = EntryKind::Link; break;
            // Some file systems do not fill in d_type, so the kind is looked up. An entry that
            // vanished in between is left out of the list.
            case DT_UNKNOWN:
                kind = entry_kind_at(::dirfd(dir.get()), entry->d_name);
                if (kind == EntryKind::Missing) continue;
                break;
            default: break;
        }
        entries.push_back({std::filesystem::path(name), kind});
    }
    return entries;
}

EntryKind Folder::kind_of(const std::filesystem::path& name) const { return entry_kind_at(folder_fd(handle_), name.c_str()); }

Result<void> Folder::remove(const std::filesystem::path& name, EntryKind kind) const {
    // unlinkat never follows a link; the look first only keeps an entry that changed in place.
    if (auto same = still_listed_as(folder_fd(handle_), name.c_str(), kind); !same) return same;
    // The kind picks the call: with AT_REMOVEDIR only an empty folder goes, and without it folders
    // are refused.
    if (::unlinkat(folder_fd(handle_), name.c_str(), kind == EntryKind::Folder ? AT_REMOVEDIR : 0) != 0) return last_error();
    return {};
}

// Errors are folded into the FileMove value. OtherFileSystem is kept apart because a rename cannot
// cross file systems, so the caller needs another way to move the entry there.
FileMove Folder::move(const std::filesystem::path& name, EntryKind kind, const Folder& to,
                      const std::filesystem::path& to_name) const {
    if (auto same = still_listed_as(folder_fd(handle_), name.c_str(), kind); !same) {
        return same.error().kind == ErrorKind::Link ? FileMove::Link : FileMove::Failed;
    }
    // A file already at `to_name` is replaced without a question.
    if (::renameat(folder_fd(handle_), name.c_str(), folder_fd(to.handle_), to_name.c_str()) == 0) return FileMove::Moved;
    return errno == EXDEV ? FileMove::OtherFileSystem : FileMove::Failed;
}

Result<FileReader> Folder::open_file(const std::filesystem::path& name) const {
    // Non-blocking, so that a pipe lying where a file belongs cannot hold the open; regular files
    // read the same either way.
    const int fd = ::openat(folder_fd(handle_), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(link_or_os_error(errno, folder_fd(handle_), name.c_str()));
    // Asked of the descriptor, not the name, so type and size belong to the file that was really
    // opened.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    // Read once from start to end: let the kernel read ahead further.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return FileReader(fd, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size));
}

// O_EXCL makes this fail when the name is taken, links included, so the file is always a new one.
// That matters because the TemporaryFile deletes it by name if it is never placed.
Result<TemporaryFile> Folder::create_file(const std::filesystem::path& name, NewFile how) const {
    const int fd = ::openat(folder_fd(handle_), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            how.owner_only ? 0600 : 0666);
    if (fd < 0) return last_error();
    // The TemporaryFile gets its own copy of the folder descriptor, so it can rename or delete its
    // file even after this Folder is gone.
    const int folder = ::fcntl(folder_fd(handle_), F_DUPFD_CLOEXEC, 0);
    if (folder < 0) {
        const int error = errno;
        ::unlinkat(folder_fd(handle_), name.c_str(), 0);
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    return TemporaryFile(fd, folder, name);
}

// Device and inode number together identify a folder, whatever path led to it. If either look
// fails, the answer is false.
bool Folder::is_same(const Folder& other) const {
    struct stat mine {}, theirs {};
    return ::fstat(folder_fd(handle_), &mine) == 0 && ::fstat(folder_fd(other.handle_), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}

// fsync on a folder makes its entries durable, such as a name just created or renamed; a file's
// own flush does not promise that.
Result<void> Folder::flush() const {
    if (::fsync(folder_fd(handle_)) != 0) return last_error();
    return {};
}

Result<std::string> Folder::read_link(const std::filesystem::path& name) const {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folder_fd(handle_), name.c_str(), target.data(), target.size());
        if (got < 0) return last_error();
        // readlinkat cuts silently, so only a result below the buffer size is known to be whole. A
        // 300-byte target fills 256, the buffer grows to 512, and the second call returns 300.
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            return target;
        }
        target.resize(target.size() * 2);  // it may have been cut short
    }
}

// The target is stored as given and need not exist. A name already in use makes the call fail.
Result<void> Folder::make_link(const std::filesystem::path& name, const std::string& target) const {
    if (::symlinkat(target.c_str(), folder_fd(handle_), name.c_str()) != 0) return last_error();
    return {};
}

// Taking folder_ away from `other` is what stops its destructor from deleting the file that now
// belongs here.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::exchange(other.file_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      size_(other.size_),
      placed_(other.placed_) {}

// The folder is closed last, because deleting an unplaced file goes through it. A moved-from
// object has folder_ at -1 and stops early.
TemporaryFile::~TemporaryFile() {
    if (file_ >= 0) ::close(folder_fd(file_));
    if (folder_ < 0) return;
    if (!placed_) ::unlinkat(folder_fd(folder_), name_.c_str(), 0);
    ::close(folder_fd(folder_));
}

Result<void> TemporaryFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // Writing at size_ appends without using the descriptor's own position. If 4 of 10 bytes
        // are taken at size_ 0, the next call writes the other 6 at offset 4.
        const ssize_t put = ::pwrite(folder_fd(file_), bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return last_error();
        if (put == 0) return fail(ErrorKind::WriteZero, "failed to write whole buffer");
        size_ += static_cast<std::uint64_t>(put);
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return {};
}

// Fewer bytes than asked for means the file ended. The descriptor's position is not touched, so
// reads may come between writes.
Result<std::size_t> TemporaryFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::pread(folder_fd(file_), into.data() + filled, into.size() - filled, static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return last_error();
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

Result<void> TemporaryFile::flush() {
    if (::fsync(folder_fd(file_)) != 0) return last_error();
    return {};
}

// Copies the permission bits as well as the access and modification times. Call it after the last
// write, since writing sets a new modification time.
Result<void> TemporaryFile::take_times_of(const FileReader& original) {
    struct stat info {};
    if (::fstat(folder_fd(original.handle_), &info) != 0) return last_error();
    if (::fchmod(folder_fd(file_), info.st_mode & 07777) != 0) return last_error();
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(folder_fd(file_), times) != 0) return last_error();
    return {};
}

// The rename swaps the new file in as one step, so others see either the old entry or the new one.
// When a link is allowed at `name`, the link itself is replaced, not its target.
Result<void> TemporaryFile::place_as(const std::filesystem::path& name, LinkThere link_there) {
    if (link_there == LinkThere::Refuse && entry_kind_at(folder_fd(folder_), name.c_str()) == EntryKind::Link) {
        return std::unexpected(link_refused());
    }
    if (::renameat(folder_fd(folder_), name_.c_str(), folder_fd(folder_), name.c_str()) != 0) return last_error();
    // Set only after the rename succeeded; until then the destructor still deletes the file under
    // its temporary name.
    placed_ = true;
    name_ = name;
    return {};
}

}  // namespace quill::platform
