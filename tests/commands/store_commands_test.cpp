#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "commands/dispatcher.hpp"

using namespace quill;
using namespace quill::commands;

namespace {

CommandReply call(Dispatcher& dispatcher, std::string_view name, std::string_view args) {
    std::promise<CommandReply> reply;
    auto future = reply.get_future();
    EXPECT_TRUE(dispatcher.dispatch(name, args, [&reply](CommandReply r) { reply.set_value(std::move(r)); }));
    return future.get();
}

TEST(SessionValues, SetThenGetThroughTheCommands) {
    Dispatcher dispatcher({.emit = {}, .session = std::make_shared<manager::SessionStore>(), .request_exit = {}});
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs"})").value(), Json(nullptr));
    EXPECT_EQ(call(dispatcher, "set_storage_value", R"({"name":"outputs","value":[{"id":"a"}]})").value(), Json(nullptr));
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs","extra":true})").value(),
              Json::parse(R"([{"id":"a"}])"));
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"Outputs"})").value(), Json(nullptr));  // exact names
    EXPECT_EQ(call(dispatcher, "set_storage_value", R"({"name":"outputs","value":3})").value(), Json(nullptr));
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs"})").value(), Json(3));
}

TEST(SessionValues, WithoutTheStoreTheCallFails) {
    Dispatcher dispatcher({});
    auto reply = call(dispatcher, "get_storage_value", R"({"name":"x"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "the session store is not set up");
}

TEST(SessionStore, ConcurrentWritersAndReaders) {
    manager::SessionStore store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 2000; ++i) {
                store.set("shared", Json{{"writer", t}, {"i", i}});
                store.set("own" + std::to_string(t), i);
                const Json seen = store.get("shared");
                // A reader sees one whole value, never a torn one.
                if (!seen.is_object() || seen.size() != 2) ADD_FAILURE() << seen.dump();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(store.get("own" + std::to_string(t)), Json(1999));
}

}  // namespace
