#pragma once
// The catalogue in service, replaced in one step: an exchange takes the current catalogue once
// and keeps it (and its folders) for its whole run, while a reload (at start, on SIGHUP, on
// `launcher-server builds reload`) makes the next one beside it and switches to it only once it
// is complete. A reload that fails leaves the catalogue in service as it was.

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "catalogue.hpp"

namespace quill::server {

class BuildSet {
public:
    static std::expected<std::unique_ptr<BuildSet>, std::string> load(std::filesystem::path data_dir);
    explicit BuildSet(std::filesystem::path data_dir, std::shared_ptr<const Catalogue> first)
        : data_dir_(std::move(data_dir)), current_(std::move(first)) {}

    std::shared_ptr<const Catalogue> current() const;
    const std::filesystem::path& data_dir() const { return data_dir_; }
    // Reads the data folder again and switches to it; how many builds it offers now.
    std::expected<std::size_t, std::string> reload();

private:
    const std::filesystem::path data_dir_;
    mutable std::mutex mutex_;
    std::mutex reloading_;  // one reload at a time
    std::shared_ptr<const Catalogue> current_;
};

}  // namespace quill::server
