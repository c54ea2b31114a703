/*
 * Checks two sets of named values behind the commands: session values, held in a SessionStore
 * handed to the dispatcher, and persistent values, written to a file in the user's folder. The
 * command tests write and read through a dispatcher, while the concurrency test works on the store
 * directly. The persistent tests set environment variables first, because these decide where the
 * file goes or whether there is a folder at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "commands/dispatch_call.hpp"
#include "commands/dispatcher.hpp"
#include "platform/app_data.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

using namespace quill;
using namespace quill::commands;
using quill::test::call;

namespace {

TEST(SessionValues, SetThenGetThroughTheCommands) {
    Dispatcher dispatcher({.emit = {}, .session = std::make_shared<manager::SessionStore>(), .request_exit = {}});
    // A name that was never set reads as null, not as an error.
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs"})").value(), Json(nullptr));
    EXPECT_EQ(call(dispatcher, "set_storage_value", R"({"name":"outputs","value":[{"id":"a"}]})").value(), Json(nullptr));
    // The unknown argument `extra` is ignored; only a missing or mistyped one is refused.
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs","extra":true})").value(),
              Json::parse(R"([{"id":"a"}])"));
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"Outputs"})").value(), Json(nullptr));  // exact names
    // A second set replaces the value whole, even with another type: the array becomes the number
    // 3.
    EXPECT_EQ(call(dispatcher, "set_storage_value", R"({"name":"outputs","value":3})").value(), Json(nullptr));
    EXPECT_EQ(call(dispatcher, "get_storage_value", R"({"name":"outputs"})").value(), Json(3));
}

TEST(SessionValues, WithoutTheStoreTheCallFails) {
    // The dispatcher is built without a session store and still runs; the failure comes as the
    // reply to the call that needs it.
    Dispatcher dispatcher({});
    auto reply = call(dispatcher, "get_storage_value", R"({"name":"x"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "the session store is not set up");
}

TEST(SessionStore, ConcurrentWritersAndReaders) {
    manager::SessionStore store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The store is shared by reference, but t is copied, since the loop changes it while the
        // threads run.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 2000; ++i) {
                store.set("shared", Json{{"writer", t}, {"i", i}});
                store.set("own" + std::to_string(t), i);
                // Another thread may have written since the line above, so the value read can
                // carry any writer and any i. Only its shape is certain: an object with two
                // members.
                const Json seen = store.get("shared");
                // A reader sees one whole value, never a torn one.
                if (!seen.is_object() || seen.size() != 2) ADD_FAILURE() << seen.dump();
            }
        });
    }
    // Joining comes before the final reads: until then a thread may still be short of its last
    // round. Each own key has a single writer, so it must end at i = 1999.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(store.get("own" + std::to_string(t)), Json(1999));
}

}  // namespace

// The user's folder from XDG_CONFIG_HOME or HOME is the rule here; Windows takes the roaming
// application data folder, which no variable moves (platform_windows_tests cover it).
#ifndef _WIN32
namespace {

namespace fs = std::filesystem;
using quill::test::ScopedEnv;

// Returns an empty folder: whatever stood at the path is removed first, as create_directories
// alone would keep old contents.
fs::path fresh_folder(const std::string& name) {
    const fs::path folder = quill::test::unique_temp_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(PersistentValues, SetThenGetThroughTheCommandsInTheUsersFolder) {
    if (!fs::exists("/etc/machine-id")) GTEST_SKIP() << "this machine has no /etc/machine-id to key the store with";
    const fs::path config = fresh_folder("quill-config");
    // A named object, so the setting lasts for the whole test; an unnamed temporary would end on
    // this line.
    const ScopedEnv xdg("XDG_CONFIG_HOME", config.string());
    Dispatcher dispatcher({});
    EXPECT_EQ(call(dispatcher, "get_manager_value", R"({"name":"accounts"})").value(), Json(nullptr));
    // Reading from a store that does not exist yet answers null and creates nothing on disk; the
    // first set makes the folder and the file.
    EXPECT_FALSE(fs::exists(config / "QuillstoneLauncher"));

    EXPECT_EQ(call(dispatcher, "set_manager_value", R"({"name":"accounts","value":[{"login":"игрок"}]})").value(),
              Json(nullptr));
    EXPECT_EQ(call(dispatcher, "set_manager_value", R"({"name":"selected","value":"b1"})").value(), Json(nullptr));
    // Read after `selected` was stored, so a set that dropped the other names would show here. The
    // next line checks that case matters in names.
    EXPECT_EQ(call(dispatcher, "get_manager_value", R"({"name":"accounts"})").value(), Json::parse(R"([{"login":"игрок"}])"));
    EXPECT_EQ(call(dispatcher, "get_manager_value", R"({"name":"Selected"})").value(), Json(nullptr));
    const fs::path file = config / "QuillstoneLauncher" / "source.json";
    ASSERT_TRUE(fs::exists(file));
    // The file must be readable and writable by its owner alone, mode 0600. The mask keeps the
    // nine permission bits and drops the set-id and sticky ones.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Leaving out `value` is an error and does not count as storing null.
    auto missing = call(dispatcher, "set_manager_value", R"({"name":"x"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "invalid args `value` for command `set_manager_value`: missing required key value");
    fs::remove_all(config);
}

TEST(PersistentValues, TheUsersFolderComesFromXdgConfigHomeElseHome) {
    // XDG_CONFIG_HOME is used as it stands, while HOME gets .config added: /x/config gives
    // /x/config/QuillTest, /h gives /h/.config/QuillTest. A relative XDG_CONFIG_HOME is passed
    // over in favour of HOME, and a relative HOME gives no folder.
    const struct {
        std::optional<std::string> xdg, home;
        std::optional<fs::path> folder;  // nullopt: no folder
    } cases[]{
        {"/x/config", "/h", fs::path("/x/config/QuillTest")},
        {std::nullopt, "/h", fs::path("/h/.config/QuillTest")},
        {"relative", "/h", fs::path("/h/.config/QuillTest")},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "relative", std::nullopt},
    };
    for (const auto& c : cases) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        auto folder = platform::app_data_dir("QuillTest");
        EXPECT_EQ(folder.has_value(), c.folder.has_value()) << c.xdg.value_or("-") << " " << c.home.value_or("-");
        // Both sides are checked before they are read, so a mismatch already reported above does
        // not go on to dereference an empty one.
        if (folder && c.folder) {
            EXPECT_EQ(*folder, *c.folder);
        }
    }
}

TEST(PersistentValues, WithoutAUsersFolderBothCommandsFail) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnv home("HOME", std::nullopt);
    Dispatcher dispatcher({});
    const std::string reason = "neither XDG_CONFIG_HOME nor HOME names an absolute folder";
    // The two commands share the reason but put different words before it, and the whole text is
    // compared, so changing either prefix fails here.
    EXPECT_EQ(call(dispatcher, "get_manager_value", R"({"name":"a"})").error().message, "dont found app dir " + reason);
    EXPECT_EQ(call(dispatcher, "set_manager_value", R"({"name":"a","value":1})").error().message, "not found app dir " + reason);
}

}  // namespace
#endif
