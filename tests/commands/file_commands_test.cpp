#include <gtest/gtest.h>

#include <future>

#include "commands/dispatch_call.hpp"
#include "commands/dispatcher.hpp"
#include "config/app_id.hpp"
#include "platform/app_data.hpp"
#include "platform/files.hpp"
#include "rest/temp_tree.hpp"

using namespace quill;
using namespace quill::commands;
using quill::test::call;
using quill::test::TempTree;
namespace fs = std::filesystem;

namespace {

TEST(FileCommands, MoveDeleteAndSpaceByTheirArgumentNames) {
    TempTree tree(fs::temp_directory_path(), "file-commands");
    tree.write("from/a/f", "f");
    const std::string from = (tree.root() / "from").string();
    const std::string to = (tree.root() / "to").string();
    Dispatcher dispatcher({});

    EXPECT_EQ(call(dispatcher, "move_from_to", {{"from", from}, {"to", to}}).value(), Json(true));
    EXPECT_EQ(quill::test::read_text(tree.root() / "to/a/f"), "f");
    EXPECT_EQ(call(dispatcher, "move_from_to", {{"from", from}, {"to", to}}).value(), Json(false));  // gone now
    const auto no_to = call(dispatcher, "move_from_to", {{"from", to}});
    ASSERT_FALSE(no_to);
    EXPECT_EQ(no_to.error().message, "invalid args `to` for command `move_from_to`: missing required key to");

    const auto space = call(dispatcher, "get_available_volume_space", {{"path", to + "/not/yet"}}).value();
    EXPECT_TRUE(space.is_number_unsigned() && space.get<std::uint64_t>() > 0) << space.dump();

    EXPECT_EQ(call(dispatcher, "recursive_delete", {{"path", to}}).value(), Json(false));
    EXPECT_FALSE(fs::exists(to));
    EXPECT_EQ(call(dispatcher, "recursive_delete", {{"path", to}}).value(), Json(false));
}

TEST(FileCommands, RecommendedRamIsWithinItsBounds) {
    Dispatcher dispatcher({});
    const auto ram = call(dispatcher, "get_recommended_ram", Json::object()).value();
    ASSERT_TRUE(ram.is_number_unsigned()) << ram.dump();
    EXPECT_GE(ram.get<std::uint64_t>(), 2048u);
    EXPECT_LE(ram.get<std::uint64_t>(), 6144u);
}

TEST(FileCommands, DefaultSettingsNameAnAbsoluteGameFolder) {
    Dispatcher dispatcher({});
    const auto settings = call(dispatcher, "get_default_settings", Json::object()).value();
    const fs::path game_dir = settings.at("game_dir").get<std::string>();
    EXPECT_TRUE(game_dir.is_absolute()) << game_dir;
    const auto data = platform::user_data_dir(config::kAppId);
    ASSERT_TRUE(data) << data.error().message;
    // The development build seals an empty folder: the launcher's own data folder.
    EXPECT_EQ(game_dir, *data);
}

// Every command that takes a build's settings refuses a game folder that is not an absolute local
// path before it touches anything: a page script must not point the launcher at a share.
TEST(FileCommands, GameFolderMustBeAnAbsoluteLocalPath) {
#ifdef _WIN32
    const std::vector<std::string> refused{"", "games", "games\\b1", "\\games", "C:games", "\\\\server\\share\\games",
                                           "//server/share/games", "\\\\?\\C:\\games", "\\\\.\\C:\\games", "C:\\games:stream"};
    const std::vector<std::string> taken{"C:\\games", "d:/games", "C:\\"};
#else
    const std::vector<std::string> refused{"", "games", "./games", "~/games", "smb://server/share"};
    const std::vector<std::string> taken{"/games", "/", "//games"};
#endif
    for (const auto& dir : refused) EXPECT_FALSE(platform::is_absolute_local_path(dir)) << dir;
    for (const auto& dir : taken) EXPECT_TRUE(platform::is_absolute_local_path(dir)) << dir;

    Dispatcher dispatcher({});
    const Json output{{"id", "b1"}, {"build", 1}, {"dir_name", "B1"}, {"main", false}, {"title", "t"}, {"description", "d"},
                      {"server_status", false}, {"space", 0}, {"files", Json::array()}, {"client_servers", Json::array()},
                      {"startup_args", Json{{"jvm", Json::array()}, {"client", Json::array()}}}, {"java_dir", "java"},
                      {"class_path", Json::array()}, {"main_class", "a.B"},
                      {"verify_components", Json{{"dirs", Json::array()}, {"files", Json::array()}}}};
    const Json settings{{"game_dir", refused[1]}, {"ram", 2048}, {"debug", false},
                        {"network", Json{{"auto_update", true}, {"range_kb", 0}}}};
    const std::string text = "Invalid game folder \"" + refused[1] + "\": it must be an absolute path on this computer";
    const std::vector<std::pair<std::string, Json>> calls{
        {"check_client_updates", {{"output", output}, {"settings", settings}, {"fastest", false}}},
        {"client_update", {{"output", output}, {"settings", settings}, {"token", "t"}, {"files", Json::array({Json::array({"../output/b1/f", 1})})}}},
        {"start_game", {{"output", output}, {"settings", settings}, {"profile", Json{{"username", "u"}, {"uuid", "00000000-0000-0000-0000-000000000000"}, {"lib_access", false}, {"refresh", "r"}, {"token", "t"}}}, {"selectedServerAndPort", "s"}}},
    };
    for (const auto& [command, args] : calls) {
        const auto answer = call(dispatcher, command, args);
        ASSERT_FALSE(answer) << command << ": " << answer->dump();
        EXPECT_EQ(answer.error().message, text) << command;
    }
}

// The opener runs what it is handed: only a folder goes to it, never a link, a file or an address.
// A path that is not an absolute local one (relative: wherever the working folder is; a share: the
// system signs in there with the player's credentials) is one the commands cannot use: the move
// does not start and the folder stands, as they answer for any other such path; nothing is touched.
TEST(FileCommands, MoveAndDeleteTakeOnlyAbsoluteLocalPaths) {
    TempTree tree(fs::temp_directory_path(), "file-commands-paths");
    tree.write("from/a/f", "f");
    const fs::path from = tree.root() / "from";
    // Relative to the working folder, which holds it.
    TempTree working(fs::current_path(), "relative");
    const std::string relative = working.root().filename().string();
    std::vector<std::string> unusable{relative, relative + "/to"};
#ifdef _WIN32
    // The same folder named through the device namespace, and a share.
    unusable.push_back("\\\\?\\" + fs::absolute(relative).string());
    unusable.push_back("\\\\127.0.0.1\\share\\to");
#endif
    Dispatcher dispatcher({});
    for (const auto& path : unusable) {
        SCOPED_TRACE(path);
        EXPECT_EQ(call(dispatcher, "move_from_to", {{"from", from.string()}, {"to", path}}).value(), Json(false));
        EXPECT_EQ(call(dispatcher, "move_from_to", {{"from", path}, {"to", (tree.root() / "to").string()}}).value(), Json(false));
        EXPECT_EQ(call(dispatcher, "recursive_delete", {{"path", path}}).value(), Json(true));
        EXPECT_EQ(quill::test::read_text(from / "a/f"), "f");
        EXPECT_TRUE(fs::is_directory(relative));
        EXPECT_FALSE(fs::exists(tree.root() / "to"));
        EXPECT_FALSE(fs::exists(fs::path(relative) / "to"));
    }
}

TEST(FileCommands, OpenFolderOpensOnlyALocalFolder) {
    TempTree tree(fs::temp_directory_path(), "open-folder");
    const fs::path file = tree.write("program.desktop", "[Desktop Entry]");
    const std::vector<std::pair<std::string, std::string>> refused{
        {"https://example.org/", "Not a folder on this computer: https://example.org/"},
        {"relative/folder", "Not a folder on this computer: relative/folder"},
        {file.string(), "Not a folder: " + file.string()},
    };
    Dispatcher dispatcher({});
    for (const auto& [path, text] : refused) {
        const auto answer = call(dispatcher, "open_folder", {{"path", path}});
        ASSERT_FALSE(answer) << path;
        EXPECT_EQ(answer.error().message, text);
    }
    // (A link to a folder above it: only where the tree's own clean-up does not follow links.)
    if (test::kLinksAndPipes && test::plant_folder_link(tree.root(), tree.root() / "link")) {
        const auto answer = call(dispatcher, "open_folder", {{"path", (tree.root() / "link").string()}});
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "Not a folder: " + (tree.root() / "link").string());
    }
}

}  // namespace
