/*
 * Looks at, lists, removes and flushes entries by full path, with no folder handle kept between
 * calls. Links are reported as links and not followed, except by resolved_path, which follows them
 * all. link_lands_inside builds on it to tell whether a link's final target lies under a given
 * root.
 */
#include "platform/folder_entries.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/posix/fd.hpp"

namespace quill::platform {
namespace {

struct FolderClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// Whether `inner` is `outer` or lies below it, by whole elements.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Comparing elements rather than characters keeps /a/bc from counting as below /a/b: "bc" and
    // "b" differ as elements though the text shares a prefix.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return EntryKind::Missing;
    return kind_of_mode(info.st_mode);
}

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    // O_NOFOLLOW: a folder swapped for a link since it was looked at is not listed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error(errno));
    // From here the stream owns fd, unless fdopendir failed; then it is closed by hand, after
    // errno is saved.
    std::unique_ptr<DIR, FolderClose> dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(os_error(error));
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        // A null from readdir means the end only if errno is still zero, hence the reset on every
        // round.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return std::unexpected(os_error(errno));
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryKind kind = EntryKind::Other;
        switch (entry->d_type) {
            case DT_DIR: kind = EntryKind::Folder; break;
            case DT_REG: kind = EntryKind::File; break;
            case DT_LNK: kind = EntryKind::Link; break;
            case DT_UNKNOWN: {
                struct stat info {};
                // The entry's type was not supplied with the listing; one that can no longer be
                // looked at is skipped and does not fail the whole list.
                if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                kind = kind_of_mode(info.st_mode);
                break;
            }
            default: break;
        }
        entries.push_back({std::filesystem::path(name), kind});
    }
    return entries;
}

// rmdir takes only an empty folder, so contents must be removed first. unlink on a link removes
// the link and leaves its target alone.
Result<void> remove_entry(const std::filesystem::path& path, EntryKind kind) {
    const int done = kind == EntryKind::Folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (done != 0) return std::unexpected(os_error(errno));
    return {};
}

// Gives nothing when any element is missing, so a dangling link has no resolved path. realpath
// allocates the text with malloc, which is why free releases it.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&std::free)> full(::realpath(path.c_str(), nullptr), &std::free);
    if (!full) return std::nullopt;
    return std::filesystem::path(full.get());
}

// `resolved_root` must already be free of links and dots, since it is compared with a resolved
// path element by element. The root itself counts as inside; a dangling link does not.
bool link_lands_inside(const std::filesystem::path& link, const std::filesystem::path& resolved_root) {
    const auto target = resolved_path(link);
    return target && within(*target, resolved_root);
}

Result<void> flush_file(const std::filesystem::path& path) {
    // A read-only descriptor is enough for fsync, and a link at `path` makes the open fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(os_error(errno));
    const posix::Fd owned(fd);
    if (::fsync(fd) != 0) return std::unexpected(os_error(errno));
    return {};
}

}  // namespace quill::platform
