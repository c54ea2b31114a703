/*
 * Checks which folder a game folder setting resolves to, and where the player's data folder lies
 * on systems other than Windows. The first test gives resolve_game_dir a setting together with a
 * data folder that is either known or an error. The second hands xdg_base_dir the two variables'
 * values as arguments, so it sets nothing in the environment.
 */
#include <gtest/gtest.h>

#include "config/game_dir.hpp"
#ifndef _WIN32
#include "platform/posix/xdg_dirs.hpp"
#endif

using namespace quill;
namespace fs = std::filesystem;

namespace {

TEST(DefaultGameDir, EmptyOrRelativeGoesBelowTheLaunchersDataFolder) {
    // With no data folder to join to, a relative setting is expected back as it was: "games" stays
    // "games".
    const Result<fs::path> unknown = fail(ErrorKind::NotConnected, "no home");
    struct Case {
        std::string configured;
        const Result<fs::path>* data;
        std::string game_dir;
    };
#ifdef _WIN32
    // Absolute here is a drive with a folder, or a network share.
    const Result<fs::path> data = fs::path("C:\\Users\\player\\AppData\\Roaming\\QuillstoneLauncher");
    const std::vector<Case> cases{
        {"", &data, "C:\\Users\\player\\AppData\\Roaming\\QuillstoneLauncher"},
        {"games", &data, "C:\\Users\\player\\AppData\\Roaming\\QuillstoneLauncher\\games"},
        {"./games/quill/", &data, "C:\\Users\\player\\AppData\\Roaming\\QuillstoneLauncher\\games\\quill"},
        {"D:\\Games", &data, "D:\\Games"},
        {"D:/Games/Quill", &data, "D:/Games/Quill"},
        {"\\\\server\\share\\games", &data, "\\\\server\\share\\games"},
        {"games", &unknown, "games"},
        {"D:\\Games", &unknown, "D:\\Games"},
    };
#else
    const Result<fs::path> data = fs::path("/home/player/.local/share/QuillstoneLauncher");
    // An absolute setting ignores the data folder, while a relative one is joined to it and
    // tidied: "./games/quill/" loses its leading dot and its closing slash.
    const std::vector<Case> cases{
        {"", &data, "/home/player/.local/share/QuillstoneLauncher"},
        {"games", &data, "/home/player/.local/share/QuillstoneLauncher/games"},
        {"./games/quill/", &data, "/home/player/.local/share/QuillstoneLauncher/games/quill"},
        {"/opt/games", &data, "/opt/games"},
        {"games", &unknown, "games"},
        {"/opt/games", &unknown, "/opt/games"},
    };
#endif
    for (const auto& c : cases) EXPECT_EQ(config::resolve_game_dir(c.configured, *c.data), c.game_dir) << c.configured;
}

#ifndef _WIN32
TEST(DefaultGameDir, TheUsersDataFolderFollowsXdgDataHome) {
    // A null argument stands for a variable that is not set, "" for one that is set but empty;
    // both fall back to home.
    const auto data_dir = [](const char* xdg, const char* home) {
        return platform::xdg_base_dir(xdg, home, ".local/share", "XDG_DATA_HOME");
    };
    EXPECT_EQ(data_dir("/data/xdg", "/home/player").value(), fs::path("/data/xdg"));
    EXPECT_EQ(data_dir(nullptr, "/home/player").value(), fs::path("/home/player/.local/share"));
    EXPECT_EQ(data_dir("relative/xdg", "/home/player").value(), fs::path("/home/player/.local/share"));  // ignored
    EXPECT_EQ(data_dir("", "/home/player").value(), fs::path("/home/player/.local/share"));
    // The relative value is ignored and there is no home to fall back to, so the answer is an
    // error.
    const auto neither = data_dir("relative", nullptr);
    ASSERT_FALSE(neither);
    EXPECT_EQ(neither.error().message, "neither XDG_DATA_HOME nor HOME names an absolute folder");
}
#endif

}  // namespace
