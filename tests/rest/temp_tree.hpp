#pragma once
// A scratch folder tree for the file commands' tests: made fresh below a chosen base (so a test can
// pick the file system), with entries that can be pinned so that nothing moves or deletes them,
// and removed whole at the end.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quill::test {

namespace fs = std::filesystem;

class TempTree {
public:
    TempTree(const fs::path& base, std::string_view name)
        : root_(base / ("quill-" + std::string(name) + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~TempTree() {
        for (const auto& path : pinned_) set_immutable(path, false);
        for (const auto& folder : locked_) ::chmod(folder.c_str(), 0755);
        std::error_code ec;
        fs::remove_all(root_, ec);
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

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `root` by relative path: "dir", "file:" + contents, or "link:" + target.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto relative = it->path().lexically_relative(root).string();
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
