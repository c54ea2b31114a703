#include <gtest/gtest.h>

#include <future>

#include "commands/dispatch_call.hpp"
#include "commands/dispatcher.hpp"
#include "config/app_id.hpp"
#include "platform/app_data.hpp"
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
    EXPECT_EQ(no_to.error(), "invalid args `to` for command `move_from_to`: missing required key to");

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

}  // namespace
