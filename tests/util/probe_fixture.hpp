#pragma once
// What the self-replacement tests share: the stand-in launcher (update_probe) copied under the
// launcher's name, run as a separate process with its log, and the files it leaves.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "support/helper_process.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace quill::test {

namespace fs = std::filesystem;

inline const std::string kLauncherName = "QuillstoneLauncher" + std::string(platform::executable_suffix());

// A fresh folder of its own for each test, so that tests may run side by side.
class TempDir : public TempFolder {
public:
    TempDir() : TempFolder("update") {}
};

inline std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    auto contents = platform::read_file(path);
    return contents ? contents->bytes : std::vector<std::uint8_t>{};
}

inline std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

inline bool is_temporary_name(const std::string& name) {
    static const std::regex pattern("[A-Za-z0-9]{10}" + std::string(platform::executable_suffix()));
    return std::regex_match(name, pattern);
}

inline fs::path probe_program() { return beside_this_program(QUILL_UPDATE_PROBE); }

// A copy of the probe under the launcher's name in `folder`.
inline fs::path install_probe(const fs::path& folder) {
    const fs::path launcher = folder / kLauncherName;
    fs::copy_file(probe_program(), launcher);
    return launcher;
}

// Runs the program to its end with the probe's log in `log`; its exit code (-1 when it did not
// start or end normally).
inline int run(const fs::path& log, const fs::path& program, const std::vector<std::string>& args) {
    const ScopedEnv log_variable("QUILL_PROBE_LOG", log.string());
    HelperProcess process(program, args, HelperProcess::Output::Inherit);
    return process.wait().value_or(-1);
}

// Waits for the log to reach `count` lines (a detached process writes the last ones).
inline std::vector<std::string> wait_for_lines(const fs::path& log, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto lines = read_lines(log);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = read_lines(log);
    }
    return lines;
}

}  // namespace quill::test
