#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/process.hpp"
#include "support/file_facts.hpp"
#include "util/probe_fixture.hpp"
#include "util/self_update.hpp"

using namespace quill;
using namespace quill::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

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

TEST(SelfUpdate, FinishWithoutTakingOver) {
    TempDir folder;
    const fs::path running = folder.path() / ("Ab3dE6gH9k" + std::string(platform::executable_suffix()));
    std::ofstream(running) << "new";

    // An old launcher still running for longer than the wait allows. The cases begin once it runs:
    // a detached start can return before the program is up (under Wine, on a busy machine).
    const fs::path held = install_probe(folder.path());
    TempDir probe_log_folder;
    const fs::path probe_log = probe_log_folder.path() / "log";
    {
        ScopedEnv log_env("QUILL_PROBE_LOG", probe_log.string());
        ASSERT_TRUE(platform::spawn_detached(held, {"--linger", "3000"}));
    }
    ASSERT_FALSE(wait_for_lines(probe_log, 1).empty()) << "the lingering probe never started";
    // A path that a file cannot be renamed over, with the launcher's name, in a folder of its own.
    TempDir other;
    const fs::path other_running = other.path() / ("Xy3dE6gH9k" + std::string(platform::executable_suffix()));
    std::ofstream(other_running) << "new";
    const fs::path directory = other.path() / kLauncherName;
    fs::create_directories(directory / "inside");

    struct Case {
        Result<fs::path> executable;
        fs::path old_path;
        util::FinishOutcome outcome;
        std::string stderr_text;
    };
    // Under Wine the running probe's file cannot be deleted either, as on Windows.
    std::vector<Case> cases{
        {fail(ErrorKind::Os, "gone"), held, util::FinishOutcome::NoExecutablePath, "Failed to get current exe path\n"},
        {running, held, util::FinishOutcome::OldStillHeld, "Gave up waiting for the old launcher to end: " + held.string() + "\n"},
        // Only the launcher's own file in the running one's folder: never another name, never elsewhere.
        {running, folder.path() / "victim.dll", util::FinishOutcome::NotOurs,
         "Not replacing a file that is not this launcher's: " + (folder.path() / "victim.dll").string() + "\n"},
        {running, directory, util::FinishOutcome::NotOurs, "Not replacing a file that is not this launcher's: " + directory.string() + "\n"},
    };
#ifndef _WIN32
    // Windows deletes the old file before the rename, so a folder there reads as a launcher still held.
    cases.push_back({other_running, directory, util::FinishOutcome::RenameFailed,
                     "Failed to rename new executable: " + folder_as_file_text() + "\n"});
#endif
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto outcome = util::finish_update(c.old_path, {c.executable, {200ms, 20ms}, {200ms, 20ms}});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(outcome, c.outcome);
        // Both files stay as they were.
        EXPECT_EQ(read_bytes(running), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
        EXPECT_EQ(read_bytes(held), read_bytes(probe_program()));
    }
}

#ifdef _WIN32
// A virus scanner that still holds the new file (opened without delete sharing) when the old one is
// gone: the rename is tried again until it lets go, and the launcher ends at the old path.
TEST(SelfUpdate, TheRenameWaitsForWhatStillHoldsTheNewFile) {
    TempDir folder;
    const fs::path running = folder.path() / ("Ab3dE6gH9k" + std::string(platform::executable_suffix()));
    const fs::path old_path = folder.path() / kLauncherName;
    std::ofstream(running) << "new";
    std::ofstream(old_path) << "old";
    HANDLE scanner = ::CreateFileW(running.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    std::thread lets_go([&] {
        std::this_thread::sleep_for(300ms);
        ::CloseHandle(scanner);
    });
    testing::internal::CaptureStderr();
    const auto outcome = util::finish_update(old_path, {running, {2s, 20ms}, {10s, 20ms}});
    lets_go.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(outcome, util::FinishOutcome::Replaced);
    EXPECT_EQ(read_bytes(old_path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(fs::exists(running));
}
#endif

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
        ASSERT_TRUE(name) << name.error().message;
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
