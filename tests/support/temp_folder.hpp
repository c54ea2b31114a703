#pragma once
// A fresh folder of a test's own below the system's temporary folder, removed with everything in
// it when the object goes. The name carries the process id and a random part, so that tests may
// run side by side.

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/child_process.hpp"

namespace quill::test {

inline std::filesystem::path unique_temp_path(std::string_view name) {
    return std::filesystem::temp_directory_path() /
           ("quill-" + std::string(name) + "-" + std::to_string(platform::current_process_id()) + "-" +
            std::to_string(std::random_device{}() % 1'000'000));
}

class TempFolder {
public:
    explicit TempFolder(std::string_view name) : path_(unique_temp_path(name)) {
        std::filesystem::create_directories(path_);
        path_ = std::filesystem::canonical(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quill::test
