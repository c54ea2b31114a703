/*
 * Sends client_update and pause_download through a dispatcher by name and waits for each reply.
 * The same base arguments serve an accepted update and a refused one, then a flag taken from the
 * shared pause registry shows whether a pause reached it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "commands/dispatch_call.hpp"
#include "commands/dispatcher.hpp"
#include "packet/impl/pause_registry.hpp"
#include "packet/sample_output.hpp"

using namespace quill;
using namespace quill::commands;
using quill::test::call;

namespace {

TEST(DownloadCommands, ArgumentsAndThePauseRegistry) {
    Dispatcher dispatcher({});
    // The folder need not exist, but its path must be absolute, or client_update refuses it before
    // looking at the files.
    const Json settings{{"game_dir", (std::filesystem::temp_directory_path() / "nonexistent-quill").string()}, {"ram", 1024}, {"debug", false},
                        {"network", {{"auto_update", false}, {"range_kb", 0}}}};
    const Json args{{"output", test::sample_output_json("сборка")}, {"settings", settings}, {"token", "t"}, {"files", Json::array()}};
    // Nothing to fetch: true without a connection.
    EXPECT_EQ(call(dispatcher, "client_update", args).value(), Json(true));
    Json negative = args;
    // One negative size refuses the whole call; only the start of the message is compared.
    negative["files"] = Json::array({Json::array({"../output/сборка/a", -1})});
    const auto refused = call(dispatcher, "client_update", negative);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with("invalid args `files` for command `client_update`")) << refused.error().message;

    // pause_download reaches the flag a running download registered under its build id.
    const auto flag = packet::pause_registry().start("сборка");
    // An unknown id also answers null, so only the flag tells whether a pause landed.
    EXPECT_EQ(call(dispatcher, "pause_download", {{"id", "другая"}}).value(), Json(nullptr));
    EXPECT_FALSE(flag->is_set());
    EXPECT_EQ(call(dispatcher, "pause_download", {{"id", "сборка"}}).value(), Json(nullptr));
    EXPECT_TRUE(flag->is_set());
}

}  // namespace
