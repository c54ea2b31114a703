// The self-replacement with images signed by the development key: the signer is a tool of the
// build machine (OpenSSL), so these run in the Linux build only.

#include <gtest/gtest.h>

#include <fstream>

#include "support/signed_image.hpp"
#include "util/launcher_image.hpp"
#include "util/probe_fixture.hpp"
#include "util/self_update.hpp"

using namespace quill;
using namespace quill::test;
namespace fs = std::filesystem;

namespace {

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

TEST(SelfUpdate, ReplaceFailuresLeaveTheLauncherRunning) {
    TempDir folder;
    const auto not_a_program = test::signed_launcher_image({});
    auto tampered = test::signed_launcher_image({'o', 'k'});
    tampered[0] = 'O';
    // The trailer of one image on the program of another: the signature is not over these bytes.
    auto signed_by_another = test::signed_launcher_image({'a', 'b'});
    signed_by_another[0] = 'x';
    struct Case {
        Result<fs::path> executable;
        std::vector<std::uint8_t> image;
        std::expected<util::ReplaceOutcome, std::string> outcome;
        std::string stderr_text;
        std::size_t files_left;  // in the folder afterwards
    };
    const std::vector<Case> cases{
        {fail(ErrorKind::Os, "No such file or directory (os error 2)"), {1}, std::unexpected("Failed to get current exe path"), "", 0},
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
    // The outcome as the table spells it: a failure by its message.
    const auto as_text = [](const Result<util::ReplaceOutcome>& r) -> std::expected<util::ReplaceOutcome, std::string> {
        if (r) return *r;
        return std::unexpected(r.error().message);
    };
    for (const auto& c : cases) {
        bool exit_requested = false;
        const util::ReplaceSetup setup{c.executable, [&](int) { return exit_requested = true; }, util::update_signing_key()};
        testing::internal::CaptureStderr();
        const auto outcome = util::replace_launcher(c.image, setup);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(as_text(outcome), c.outcome);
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

}  // namespace
