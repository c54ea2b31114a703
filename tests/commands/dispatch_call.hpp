#pragma once
// Runs one command through a dispatcher and waits for its reply, as the page's bridge would.

#include <gtest/gtest.h>

#include <future>
#include <string_view>

#include "commands/dispatcher.hpp"
#include "common/json.hpp"

namespace quill::test {

inline commands::CommandReply call(commands::Dispatcher& dispatcher, std::string_view name, std::string_view args) {
    std::promise<commands::CommandReply> reply;
    auto future = reply.get_future();
    EXPECT_TRUE(dispatcher.dispatch(name, args, [&reply](commands::CommandReply r) { reply.set_value(std::move(r)); }));
    return future.get();
}

inline commands::CommandReply call(commands::Dispatcher& dispatcher, std::string_view name, const char* args) {
    return call(dispatcher, name, std::string_view(args));
}

inline commands::CommandReply call(commands::Dispatcher& dispatcher, std::string_view name, const Json& args) {
    return call(dispatcher, name, std::string_view(args.dump()));
}

}  // namespace quill::test
