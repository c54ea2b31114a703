/*
 * Checks the path of a call from the page: a message is parsed, its command is routed either to
 * the shell's facilities or to the dispatcher, and the reply goes back as a script. The facilities
 * are a recording double with preset replies, so the tests can see what was called and choose what
 * comes back. The parsing, routing and script steps are tested separately.
 */
#include <gtest/gtest.h>

#include <future>

#include "shell/page_calls.hpp"
#include "support/recording_facilities.hpp"

using namespace quill;
using namespace quill::shell;

namespace {

// Makes the callback-style routing synchronous. The promise is captured by reference, so the
// function must not return before the reply is set, and the wait on the future ensures that.
commands::CommandReply route(commands::Dispatcher& dispatcher, ShellFacilities& facilities, std::string_view command,
                             std::string_view args) {
    std::promise<commands::CommandReply> reply;
    auto future = reply.get_future();
    route_page_call(dispatcher, facilities, command, args, [&reply](commands::CommandReply r) { reply.set_value(std::move(r)); });
    return future.get();
}

TEST(PageCalls, ShellFacilitiesCommandsAndUnknownNames) {
    // The session store backs the two storage commands below. The emit and exit hooks stay empty,
    // so this test must not run a command that calls them.
    commands::Dispatcher dispatcher({.emit = {}, .session = std::make_shared<manager::SessionStore>(), .request_exit = {}});
    test::RecordingFacilities facilities;
    facilities.autostart_enabled = Json(true);
    facilities.enable_autostart_reply = fail(ErrorKind::Other, "no autostart here");
    facilities.picked_folder = Json("/picked");
    EXPECT_EQ(route(dispatcher, facilities, "shell:minimize", "{}").value(), Json(nullptr));
    EXPECT_EQ(route(dispatcher, facilities, "shell:toggle_maximize", "{}").value(), Json(nullptr));
    EXPECT_EQ(route(dispatcher, facilities, "shell:pick_folder", "{}").value(), Json("/picked"));
    EXPECT_EQ(route(dispatcher, facilities, "shell:clipboard_write", R"({"text":"строка"})").value(), Json(nullptr));
    // The preset failure must reach the page with its message unchanged.
    EXPECT_EQ(route(dispatcher, facilities, "shell:autostart_enable", "{}").error().message, "no autostart here");
    // The record shows the order of the calls and that the clipboard received the text itself, not
    // the JSON around it.
    EXPECT_EQ(facilities.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "clipboard:строка"}));

    // Names without the `shell:` prefix go to the dispatcher. The value is read back by a second
    // call, so it has to survive in the session between the two.
    EXPECT_EQ(route(dispatcher, facilities, "set_storage_value", R"({"name":"a","value":1})").value(), Json(nullptr));
    EXPECT_EQ(route(dispatcher, facilities, "get_storage_value", R"({"name":"a"})").value(), Json(1));

    // An unknown name gets the same wording with the prefix or without it, and the message repeats
    // the name in full.
    EXPECT_EQ(route(dispatcher, facilities, "shell:reload", "{}").error().message, "unknown command `shell:reload`");
    EXPECT_EQ(route(dispatcher, facilities, "eval", "{}").error().message, "unknown command `eval`");
    EXPECT_EQ(route(dispatcher, facilities, "shell:clipboard_write", R"({"text":5})").error().message,
              "invalid args `text` for command `shell:clipboard_write`: expected a string");
}

TEST(PageCalls, MessagesFromTheBridge) {
    auto invoke = parse_page_message(R"({"kind":"invoke","id":7,"command":"server_is_alive","args":"{}"})");
    ASSERT_TRUE(invoke);
    EXPECT_EQ(invoke->kind, PageMessage::Kind::Invoke);
    EXPECT_EQ(invoke->id, 7);
    EXPECT_EQ(invoke->command, "server_is_alive");
    // The arguments travel as a string holding JSON and are left unparsed at this stage. This is
    // why the list below rejects an object in their place.
    EXPECT_EQ(invoke->args_json, "{}");
    EXPECT_EQ(parse_page_message(R"({"kind":"ready"})")->kind, PageMessage::Kind::Ready);
    // Each message breaks one rule: no text, not an object, an id that is a string, arguments that
    // are not a string, and an unknown kind.
    for (const char* bad : {"", "[]", R"({"kind":"invoke","id":"7","command":"x","args":"{}"})",
                            R"({"kind":"invoke","id":7,"command":"x","args":{}})", R"({"kind":"other"})"}) {
        EXPECT_FALSE(parse_page_message(bad)) << bad;
    }
}

TEST(PageCalls, ScriptsCarryValuesAsJson) {
    // JSON text serves directly as a JavaScript literal here. The quote inside the value is
    // escaped, so it cannot end the string early and run on as code.
    EXPECT_EQ(reply_script(3, Json{{"a", "\"</script>"}}), R"(window.__quillstone_native.resolve(3,true,{"a":"\"</script>"});)");
    // For a failure the flag is false and the value is just the message as a JSON string; the
    // error kind is not sent.
    EXPECT_EQ(reply_script(4, fail(ErrorKind::Other, "Ошибка \"x\"")),
              R"(window.__quillstone_native.resolve(4,false,"Ошибка \"x\"");)");
    EXPECT_EQ(event_script("progress_a", Json{{"progress", 5}}), R"(window.__quillstone_native.event("progress_a",{"progress":5});)");
}

}  // namespace
