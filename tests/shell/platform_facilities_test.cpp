/*
 * Checks the operating-system side of the program against the real file system: one running
 * instance per folder, with later starts handing over their arguments, and the autostart entry for
 * the user. Each test works in its own temporary folder and, where a location comes from the
 * environment, points the variable there before the first call. The steps within a test depend on
 * each other, since locks, links and entries left by one call decide the result of the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "platform/autostart.hpp"
#include "platform/single_instance.hpp"
#include "support/scoped_env.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

// The process id keeps test runs going on at the same time apart, and the removal clears what an
// earlier run with the same id left behind. Permissions are replaced rather than added to, because
// the default mode may let others in and a private folder is required.
fs::path fresh_private_folder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

using test::ScopedEnv;

TEST(SingleInstance, SecondStartHandsItsArgumentsToTheFirst) {
    const fs::path folder = fresh_private_folder("quill-instance");
    // Declared before `first`, so it is destroyed after it and the callback never refers to a dead
    // promise. It can be set only once, so the test allows for one handover.
    std::promise<std::vector<std::string>> handed;
    auto first = platform::claim_single_instance(folder, {"launcher"}, [&handed](std::vector<std::string> args) {
        handed.set_value(std::move(args));
    });
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_TRUE(first->lock);

    auto second = platform::claim_single_instance(folder, {"launcher", "--flag", "путь"}, {});
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_FALSE(second->lock);  // another instance runs
    auto future = handed.get_future();
    // The wait has a limit, so a handover that gets lost fails the test instead of hanging it.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(future.get(), (std::vector<std::string>{"launcher", "--flag", "путь"}));

    // Giving up the lock is what ends an instance here. While it is held, the third claim would
    // hand over its arguments like the second.
    first->lock.reset();  // the first instance ends
    auto third = platform::claim_single_instance(folder, {"launcher"}, {});
    ASSERT_TRUE(third) << third.error().message;
    EXPECT_TRUE(third->lock);
    third->lock.reset();
    fs::remove_all(folder);
}

// A link planted where the lock belongs would have the launcher open, create or hold a file of
// another program's choosing: the claim fails and the file it leads to stays as it was.
TEST(SingleInstance, ALockThatIsALinkIsRefused) {
    const fs::path folder = fresh_private_folder("quill-instance-link");
    const fs::path elsewhere = fresh_private_folder("quill-instance-elsewhere");
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the link is made.
    std::ofstream(elsewhere / "file") << "keep";
    fs::create_symlink(elsewhere / "file", folder / "instance.lock");
    EXPECT_FALSE(platform::claim_single_instance(folder, {"launcher"}, {}));
    fs::remove(folder / "instance.lock");
    fs::create_symlink(elsewhere / "new", folder / "instance.lock");  // dangling: would be created
    EXPECT_FALSE(platform::claim_single_instance(folder, {"launcher"}, {}));
    // Opening a dangling link with creation allowed would make its target, so a refusal alone is
    // not enough: the target must still be absent.
    EXPECT_FALSE(fs::exists(elsewhere / "new"));
    std::ifstream in(elsewhere / "file");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    fs::remove_all(folder);
    fs::remove_all(elsewhere);
}

TEST(SingleInstance, FolderMustBePrivate) {
    const fs::path runtime = fresh_private_folder("quill-runtime");
    const ScopedEnv env("XDG_RUNTIME_DIR", runtime.string());
    auto folder = platform::instance_folder("QuillTest");
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, runtime / "QuillTest");
    // The first call has created the folder, so its mode can be changed here. The second call must
    // then check a folder that already exists, not only set the mode of a new one.
    fs::permissions(*folder, fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(platform::instance_folder("QuillTest"));  // a folder others may write to is refused
    fs::remove_all(runtime);
}

TEST(Autostart, EntryForTheCurrentUser) {
    const fs::path config = fresh_private_folder("quill-config");
    const ScopedEnv env("XDG_CONFIG_HOME", config.string());

    EXPECT_FALSE(platform::autostart_is_enabled().value());
    ASSERT_TRUE(platform::enable_autostart("/opt/Quillstone Launcher/QuillstoneLauncher"));
    EXPECT_TRUE(platform::autostart_is_enabled().value());
    std::ifstream entry(config / "autostart" / "QuillstoneLauncher.desktop");
    const std::string text{std::istreambuf_iterator<char>(entry), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    // The line breaks on both sides make this match a whole line. The path has a space in it, so
    // without the quotes it would be split into two arguments.
    EXPECT_NE(text.find("\nExec=\"/opt/Quillstone Launcher/QuillstoneLauncher\"\n"), std::string::npos) << text;
    ASSERT_TRUE(platform::disable_autostart());
    EXPECT_FALSE(platform::autostart_is_enabled().value());
    EXPECT_TRUE(platform::disable_autostart());  // already off: still fine

    fs::remove_all(config);
}

TEST(Autostart, ExecValueEscaping) {
    EXPECT_EQ(platform::desktop_exec_value("/a b/c"), R"("/a b/c")");
    // Two rounds of escaping apply. Quoting puts a backslash before a quote, dollar sign, backtick
    // or backslash, and the file format then doubles each backslash. So a quote gets two
    // backslashes in front, and a single backslash becomes four.
    EXPECT_EQ(platform::desktop_exec_value(R"(/a"b)"), R"("/a\\"b")");
    EXPECT_EQ(platform::desktop_exec_value("/a$b`c"), R"("/a\\$b\\`c")");
    EXPECT_EQ(platform::desktop_exec_value(R"(/a\b)"), R"("/a\\\\b")");
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    EXPECT_EQ(platform::desktop_exec_value("/100%"), R"("/100%%")");
}

}  // namespace
