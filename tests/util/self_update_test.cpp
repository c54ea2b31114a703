#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "support/signed_image.hpp"
#include "util/launcher_image.hpp"
#include "util/self_update.hpp"

using namespace quill;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kLauncherName = "QuillstoneLauncher";

// A fresh folder of its own for each test, so that tests may run side by side.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quill-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    auto contents = platform::read_file(path);
    return contents ? contents->bytes : std::vector<std::uint8_t>{};
}

std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool is_temporary_name(const std::string& name) {
    static const std::regex pattern("[A-Za-z0-9]{10}" + std::string(platform::executable_suffix()));
    return std::regex_match(name, pattern);
}

// A copy of the probe under the launcher's name in `folder`.
fs::path install_probe(const fs::path& folder) {
    const fs::path launcher = folder / kLauncherName;
    fs::copy_file(QUILL_UPDATE_PROBE, launcher);
    return launcher;
}

// Runs the program to its end with the probe's log in `log`; its exit code.
int run(const fs::path& log, const fs::path& program, const std::vector<std::string>& args) {
    std::string command = "QUILL_PROBE_LOG='" + log.string() + "' '" + program.string() + "'";
    for (const auto& arg : args) command += " '" + arg + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the log to reach `count` lines (a detached process writes the last ones).
std::vector<std::string> wait_for_lines(const fs::path& log, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    auto lines = read_lines(log);
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        lines = read_lines(log);
    }
    return lines;
}

TEST(SelfUpdate, RoundTripLeavesTheNewLauncherAtTheOldPath) {
    struct Case {
        std::vector<std::string> mode;
        std::vector<std::string> old_process_lines;  // after its "started" line
    };
    const std::vector<Case> cases{
        // The shell ends a moment after the request; the new process must wait for that.
        {{}, {"exit requested 0", "old ended"}},
        // No shell to ask: the old process ends at once with code 0.
        {{"--exit-refused"}, {"exit requested 0"}},
    };
    for (const auto& c : cases) {
        TempDir folder;
        TempDir outside;
        const fs::path launcher = install_probe(folder.path());
        auto program = read_bytes(launcher);
        const std::string marker = "\nnew launcher build";
        program.insert(program.end(), marker.begin(), marker.end());
        const auto image = test::signed_launcher_image(program);
        const fs::path image_file = outside.path() / "image.bin";
        std::ofstream(image_file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                           static_cast<std::streamsize>(image.size()));
        const fs::path log = outside.path() / "log";

        std::vector<std::string> args{"--replace-with", image_file.string()};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        EXPECT_EQ(run(log, launcher, args), 0);

        std::vector<std::string> expected{"started " + launcher.string()};
        expected.insert(expected.end(), c.old_process_lines.begin(), c.old_process_lines.end());
        // The new process started normally only once it stood at the old path.
        expected.push_back("started " + launcher.string());
        EXPECT_EQ(wait_for_lines(log, expected.size()), expected);
        EXPECT_EQ(read_bytes(launcher), image);
        EXPECT_EQ(names_in(folder.path()), std::set<std::string>{kLauncherName});
    }
}

TEST(SelfUpdate, UpdateSwitchWithAMissingOldPathStartsNormally) {
    TempDir folder;
    TempDir outside;
    const fs::path launcher = install_probe(folder.path());
    const fs::path missing = folder.path() / "gone" / kLauncherName;
    const fs::path log = outside.path() / "log";
    EXPECT_EQ(run(log, launcher, {"--update", missing.string()}), 0);
    EXPECT_EQ(read_lines(log), std::vector<std::string>{"started " + launcher.string()});
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{kLauncherName});
}

TEST(SelfUpdate, ReplaceFailuresLeaveTheLauncherRunning) {
    TempDir folder;
    const auto not_a_program = test::signed_launcher_image({});
    auto tampered = test::signed_launcher_image({'o', 'k'});
    tampered[0] = 'O';
    // The trailer of one image on the program of another: the signature is not over these bytes.
    auto signed_by_another = test::signed_launcher_image({'a', 'b'});
    signed_by_another[0] = 'x';
    struct Case {
        IoResult<fs::path> executable;
        std::vector<std::uint8_t> image;
        std::expected<util::ReplaceOutcome, std::string> outcome;
        std::string stderr_text;
        std::size_t files_left;  // in the folder afterwards
    };
    const std::vector<Case> cases{
        {io_fail(IoErrorKind::Os, "No such file or directory (os error 2)"), {1}, std::unexpected("Failed to get current exe path"), "", 0},
        {fs::path(kLauncherName), {1}, std::unexpected("Failed to get executable directory"), "", 0},
        // Nothing that its operators did not sign is saved, let alone started.
        {folder.path() / kLauncherName, {}, util::ReplaceOutcome::Refused,
         "Refused new launcher: the image carries no signature\n", 0},
        {folder.path() / kLauncherName, {1, 2, 3}, util::ReplaceOutcome::Refused,
         "Refused new launcher: the image carries no signature\n", 0},
        {folder.path() / kLauncherName, tampered, util::ReplaceOutcome::Refused,
         "Refused new launcher: the image's signature does not verify\n", 0},
        {folder.path() / kLauncherName, signed_by_another, util::ReplaceOutcome::Refused,
         "Refused new launcher: the image's signature does not verify\n", 0},
        // The folder is gone: nothing is saved, so nothing can be started.
        {folder.path() / "missing" / kLauncherName, test::signed_launcher_image({1, 2, 3}), util::ReplaceOutcome::NotSaved,
         "Failed to save new launcher: No such file or directory (os error 2)\n", 0},
        // A signed image that is no program is saved, but cannot be started; the saved file stays.
        {folder.path() / kLauncherName, not_a_program, util::ReplaceOutcome::NotStarted,
         "Failed to start new launcher: Exec format error (os error 8)\n", 1},
    };
    for (const auto& c : cases) {
        bool exit_requested = false;
        const util::ReplaceSetup setup{c.executable, [&](int) { return exit_requested = true; }, util::update_signing_key()};
        testing::internal::CaptureStderr();
        const auto outcome = util::replace_launcher(c.image, setup);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_FALSE(exit_requested);
        const auto names = names_in(folder.path());
        ASSERT_EQ(names.size(), c.files_left);
        for (const auto& name : names) {
            EXPECT_TRUE(is_temporary_name(name)) << name;
            EXPECT_EQ(read_bytes(folder.path() / name), not_a_program);
            EXPECT_NE(fs::status(folder.path() / name).permissions() & fs::perms::owner_exec, fs::perms::none);
        }
    }
}

TEST(SelfUpdate, FinishWithoutTakingOver) {
    TempDir folder;
    const fs::path running = folder.path() / ("Ab3dE6gH9k" + std::string(platform::executable_suffix()));
    std::ofstream(running) << "new";

    // An old launcher still running for longer than the wait allows.
    const fs::path held = install_probe(folder.path());
    ASSERT_TRUE(platform::spawn_detached(held, {"--linger", "3000"}));
    // A path that a file cannot be renamed over.
    const fs::path directory = folder.path() / "directory";
    fs::create_directories(directory / "inside");

    struct Case {
        IoResult<fs::path> executable;
        fs::path old_path;
        util::FinishOutcome outcome;
        std::string stderr_text;
    };
    const std::vector<Case> cases{
        {io_fail(IoErrorKind::Os, "gone"), held, util::FinishOutcome::NoExecutablePath, "Failed to get current exe path\n"},
        {running, held, util::FinishOutcome::OldStillHeld, "Gave up waiting for the old launcher to end: " + held.string() + "\n"},
        {running, directory, util::FinishOutcome::RenameFailed, "Failed to rename new executable: Is a directory (os error 21)\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto outcome = util::finish_update(c.old_path, {c.executable, {200ms, 20ms}});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(outcome, c.outcome);
        // Both files stay as they were.
        EXPECT_EQ(read_bytes(running), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
        EXPECT_EQ(read_bytes(held), read_bytes(QUILL_UPDATE_PROBE));
    }
}

TEST(SelfUpdate, UpdateSwitchRule) {
    using Args = std::vector<std::string>;
    const std::vector<std::pair<Args, std::optional<fs::path>>> cases{
        {{"launcher"}, std::nullopt},
        {{"launcher", "--update"}, std::nullopt},
        {{"launcher", "--update", "/opt/q/launcher"}, fs::path("/opt/q/launcher")},
        {{"launcher", "--update", "/opt/q/launcher", "extra"}, fs::path("/opt/q/launcher")},
        {{"launcher", "--UPDATE", "/opt/q/launcher"}, std::nullopt},
        {{"launcher", "/opt/q/launcher", "--update"}, std::nullopt},
    };
    for (const auto& [args, path] : cases) EXPECT_EQ(util::update_switch_path(args), path) << args.size();
}

TEST(SelfUpdate, TemporaryNamesAreUniformOverLettersAndDigits) {
    // Mapping a byte to a character by its remainder alone would make eight characters a quarter
    // more likely than the rest: with 400 000 draws that is far outside chance.
    std::map<char, int> counts;
    for (int i = 0; i < 40000; ++i) {
        const auto name = util::temporary_launcher_name();
        ASSERT_TRUE(name) << name.error();
        ASSERT_TRUE(is_temporary_name(*name)) << *name;
        for (std::size_t k = 0; k < 10; ++k) ++counts[(*name)[k]];
    }
    ASSERT_EQ(counts.size(), 62u);
    int least = counts.begin()->second;
    int most = least;
    for (const auto& [c, n] : counts) {
        least = std::min(least, n);
        most = std::max(most, n);
    }
    EXPECT_LT(static_cast<double>(most) / least, 1.12) << "least " << least << ", most " << most;
}

}  // namespace
