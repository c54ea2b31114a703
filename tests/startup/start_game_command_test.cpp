/*
 * Sends the start_game command through the dispatcher as JSON text and checks the error that comes
 * back. One test stops at decoding the arguments, the other gets past it and is refused by the
 * launch itself. Both end before any game could start.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <future>

#include "commands/dispatcher.hpp"

using namespace quill;
using namespace quill::commands;

namespace {

// Waiting on the future lets the reply come from this thread or another one. The wait also keeps
// the promise, captured by reference, alive until the callback has set it.
CommandReply call(const Json& args) {
    Dispatcher dispatcher({});
    std::promise<CommandReply> reply;
    EXPECT_TRUE(dispatcher.dispatch("start_game", args.dump(), [&](CommandReply r) { reply.set_value(std::move(r)); }));
    return reply.get_future().get();
}

// Builds a complete set of arguments in which only java_dir and the profile vary, so a refusal can
// be traced to one of those two.
Json arguments(const std::string& java_dir, const Json& profile) {
    const Json output = {{"id", "main"},         {"build", 1},           {"dir_name", "main"},      {"main", true},
                         {"title", "t"},         {"description", ""},    {"server_status", false}, {"files", Json::array()},
                         {"space", 0},           {"client_servers", Json::array()},
                         {"startup_args", {{"jvm", Json::array()}, {"client", Json::array()}}},
                         {"java_dir", java_dir}, {"class_path", Json::array()}, {"main_class", "M"},
                         {"verify_components", {{"dirs", Json::array()}, {"files", Json::array()}}}};
    const Json settings = {{"game_dir", (std::filesystem::temp_directory_path() / "none").string()}, {"ram", 1024}, {"debug", false},
                           {"network", {{"auto_update", false}, {"range_kb", 0}}}};
    return {{"output", output}, {"settings", settings}, {"profile", profile}, {"selectedServerAndPort", "h:1"}};
}

TEST(StartGameCommand, AProfileThatDoesNotDecodeIsRefusedWithoutItsValues) {
    // The array form with the token where a boolean belongs.
    const auto reply = call(arguments("jre", Json::array({"player", "uuid", "token-secret", "refresh-secret", "x"})));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message,
              "invalid args `profile` for command `start_game`: lib_access: unexpected value (not shown: a profile holds secrets)");
}

TEST(StartGameCommand, AJavaDirOutsideTheGameFolderIsAFailedCall) {
    // This profile decodes, so the call reaches the path check, whose error must come out as a
    // failed call and not as a false result.
    const auto reply = call(arguments("../../bin", {{"username", "p"}, {"uuid", "u"}, {"lib_access", false},
                                                    {"refresh", "r"}, {"token", "t"}}));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Game not started: the build's java_dir leads outside its game folder");
}

}  // namespace
