/*
 * Walks the command table for repeated names, then asks for the default settings and checks the
 * shape of the JSON that comes back, down to the order of its members.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "commands/dispatcher.hpp"

using namespace quill;
using namespace quill::commands;

namespace {

TEST(CommandTable, NamesAreUnique) {
    std::set<std::string_view> names;
    // insert gives false in second when the name is already in the set, so a repeat fails and is
    // printed.
    for (const Command& command : command_table()) EXPECT_TRUE(names.insert(command.name).second) << command.name;
}

TEST(CommandTable, DefaultSettingsAsTheInterfaceReceivesThem) {
    Dispatcher dispatcher({});
    std::promise<CommandReply> reply;
    ASSERT_TRUE(dispatcher.dispatch("get_default_settings", "", [&](CommandReply r) { reply.set_value(std::move(r)); }));
    // Blocks until the callback has run. The callback holds the promise by reference, so the
    // promise must outlive it.
    const auto settings = reply.get_future().get();
    ASSERT_TRUE(settings) << settings.error().message;
    ASSERT_TRUE(settings->is_object());
    EXPECT_TRUE((*settings)["ram"].is_number_integer());
    ASSERT_TRUE((*settings)["network"].is_object());
    EXPECT_TRUE((*settings)["network"].contains("auto_update"));
    EXPECT_TRUE((*settings)["network"].contains("range_kb"));
    auto keys = std::vector<std::string>{};
    for (const auto& [key, value] : settings->items()) keys.push_back(key);
    // Compared as a list, so a changed order fails as well as an added or lost key.
    EXPECT_EQ(keys, (std::vector<std::string>{"game_dir", "ram", "debug", "network"}));
}

}  // namespace
