#include <gtest/gtest.h>

#include "config/game_dir.hpp"
#include "platform/posix/xdg_dirs.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

TEST(DefaultGameDir, EmptyOrRelativeGoesBelowTheLaunchersDataFolder) {
    const IoResult<fs::path> data = fs::path("/home/player/.local/share/QuillstoneLauncher");
    const IoResult<fs::path> unknown = io_fail(IoErrorKind::NotConnected, "no home");
    struct Case {
        std::string configured;
        const IoResult<fs::path>* data;
        std::string game_dir;
    };
    const std::vector<Case> cases{
        {"", &data, "/home/player/.local/share/QuillstoneLauncher"},
        {"games", &data, "/home/player/.local/share/QuillstoneLauncher/games"},
        {"./games/quill/", &data, "/home/player/.local/share/QuillstoneLauncher/games/quill"},
        {"/opt/games", &data, "/opt/games"},
        {"games", &unknown, "games"},
        {"/opt/games", &unknown, "/opt/games"},
    };
    for (const auto& c : cases) EXPECT_EQ(config::resolve_game_dir(c.configured, *c.data), c.game_dir) << c.configured;
}

TEST(DefaultGameDir, TheUsersDataFolderFollowsXdgDataHome) {
    const auto data_dir = [](const char* xdg, const char* home) {
        return platform::xdg_base_dir(xdg, home, ".local/share", "XDG_DATA_HOME");
    };
    EXPECT_EQ(data_dir("/data/xdg", "/home/player").value(), fs::path("/data/xdg"));
    EXPECT_EQ(data_dir(nullptr, "/home/player").value(), fs::path("/home/player/.local/share"));
    EXPECT_EQ(data_dir("relative/xdg", "/home/player").value(), fs::path("/home/player/.local/share"));  // ignored
    EXPECT_EQ(data_dir("", "/home/player").value(), fs::path("/home/player/.local/share"));
    const auto neither = data_dir("relative", nullptr);
    ASSERT_FALSE(neither);
    EXPECT_EQ(neither.error().message, "neither XDG_DATA_HOME nor HOME names an absolute folder");
}

}  // namespace
