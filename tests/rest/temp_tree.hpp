#pragma once
// A scratch folder tree for the file commands' tests: made fresh below a chosen base (so a test can
// pick the file system), with entries that can be pinned so that nothing moves or deletes them,
// and removed whole at the end.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"

namespace quill::test {

namespace fs = std::filesystem;

inline void remove_tree(const fs::path& path);

class TempTree {
public:
    TempTree(const fs::path& base, std::string_view name)
        : root_(base / ("quill-" + std::string(name) + "-" + std::to_string(platform::current_process_id()))) {
        remove_tree(root_);
        fs::create_directories(root_);
    }
    ~TempTree() {
#ifdef _WIN32
        for (HANDLE handle : held_) ::CloseHandle(handle);
#else
        for (const auto& path : pinned_) set_immutable(path, false);
        for (const auto& folder : locked_) ::chmod(folder.c_str(), 0755);
#endif
        remove_tree(root_);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const fs::path& root() const { return root_; }

    // Writes a file below the root, making its folders.
    fs::path write(const fs::path& relative, std::string_view contents) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

#ifdef _WIN32
    // Makes `path` impossible to rename or delete for as long as the tree lives: a handle held
    // open without delete sharing (readers may still open it).
    bool pin(const fs::path& path) {
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        held_.push_back(handle);
        return true;
    }

private:
    fs::path root_;
    std::vector<HANDLE> held_;
};
#else
    // Makes `path` impossible to rename or delete: the immutable attribute (which stops root too),
    // else, for a user other than root, a read-only folder around it. False when neither works here.
    bool pin(const fs::path& path) {
        if (set_immutable(path, true)) {
            pinned_.push_back(path);
            return true;
        }
        if (::geteuid() != 0 && ::chmod(path.parent_path().c_str(), 0555) == 0) {
            locked_.push_back(path.parent_path());
            return true;
        }
        return false;
    }

private:
    static bool set_immutable(const fs::path& path, bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path root_;
    std::vector<fs::path> pinned_;
    std::vector<fs::path> locked_;
};
#endif

// Whether a test can make symbolic links and named pipes here (the Windows build's standard library
// makes no links, and Windows has no named pipes in the file system).
#ifdef _WIN32
inline constexpr bool kLinksAndPipes = false;
#else
inline constexpr bool kLinksAndPipes = true;
#endif

#ifdef _WIN32
// The Unix path of a Windows path under Wine (Wine's own kernel32 export); nothing elsewhere.
inline std::optional<std::string> unix_path_under_wine(const fs::path& path) {
    using ToUnix = char* (*)(const wchar_t*);
    const auto to_unix =
        reinterpret_cast<ToUnix>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (to_unix == nullptr) return std::nullopt;
    char* unix = to_unix(path.c_str());
    if (unix == nullptr) return std::nullopt;
    std::string text(unix);
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return text;
}
#endif

#ifdef _WIN32
// Starts the Linux program `program` (a Unix path) with `arguments` from inside Wine, which starts it
// as a Unix program and gives no handle to wait on: the caller looks for its effect.
inline bool start_unix_program(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = fs::path(program).filename().wstring() + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW((L"Z:" + program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    if (started.hProcess != nullptr) ::CloseHandle(started.hProcess);
    if (started.hThread != nullptr) ::CloseHandle(started.hThread);
    return true;
}

// Waits (10 s at most) until `path`'s attributes satisfy `done`.
template <class Done>
bool wait_for_attributes(const fs::path& path, Done done) {
    for (int i = 0; i < 1000; ++i) {
        if (done(::GetFileAttributesW(path.c_str()))) return true;
        ::Sleep(10);
    }
    return false;
}
#endif

// Plants `link`, a link to the folder `target`: a symbolic link here; under Wine one made from the
// Linux side (by /bin/ln), which Wine shows as a reparse point with the folder bit, as a junction
// looks on Windows. False when no link can be made here.
inline bool plant_folder_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
    const auto unix_target = unix_path_under_wine(target);
    const auto unix_folder = unix_path_under_wine(link.parent_path());
    if (!unix_target || !unix_folder) return false;
    const std::string unix_link = *unix_folder + "/" + link.filename().string();
    if (!start_unix_program(L"/bin/ln", L"-s " + fs::path(*unix_target).wstring() + L" " + fs::path(unix_link).wstring())) return false;
    return wait_for_attributes(link, [](DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES; }) &&
           (::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code ec;
    fs::create_directory_symlink(target, link, ec);
    return !ec;
#endif
}

// Removes `path` and everything below it, links as themselves. Under Wine from the Linux side (by
// /bin/rm): Wine cannot remove a link, and the Windows build's library follows one, looping for
// ever on a link whose target it removed.
inline void remove_tree(const fs::path& path) {
#ifdef _WIN32
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;  // (nothing for the wait to see go)
    const auto unix_path = unix_path_under_wine(path);
    if (unix_path && start_unix_program(L"/bin/rm", L"-rf " + fs::path(*unix_path).wstring())) {
        (void)wait_for_attributes(path, [](DWORD attributes) { return attributes == INVALID_FILE_ATTRIBUTES; });
    }
#else
    std::error_code ec;
    fs::remove_all(path, ec);
#endif
}

inline bool make_pipe_file(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

// The bytes the user may still write on the volume of the existing `path`, as the system's own
// query tells them (statvfs here, GetDiskFreeSpaceExW on Windows); nullopt when it fails.
inline std::optional<std::uint64_t> system_free_bytes(const fs::path& path) {
#ifdef _WIN32
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
#else
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
#endif
}

// A folder on another file system than the temporary folder, for moves that must copy: /dev/shm
// where it is one. None in the Windows build (Wine shows its drives on the same host folders).
inline std::optional<fs::path> second_file_system() {
#ifdef _WIN32
    return std::nullopt;
#else
    const fs::path memory = "/dev/shm";
    struct stat shm {}, tmp {};
    if (::stat(memory.c_str(), &shm) != 0 || ::stat(fs::temp_directory_path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        return std::nullopt;
    }
    return memory;
#endif
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `root` by relative path with forward slashes: "dir", "file:" + contents, or
// "link:" + target.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto relative = it->path().lexically_relative(root).generic_string();
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            entries[relative] = "link:" + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            entries[relative] = "dir";
        } else {
            entries[relative] = "file:" + read_text(it->path());
        }
    }
    return entries;
}

}  // namespace quill::test
