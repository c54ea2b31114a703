/*
 * Turns the page's JSON messages into calls, and results and events back into script text.
 * parse_page_message checks a message's shape, route_page_call picks the facilities or the
 * dispatcher by the command's prefix, and reply_script and event_script build the text for the
 * page's bridge. Nothing here keeps state between calls, so the id is what ties a reply to its
 * call.
 */
#include "shell/page_calls.hpp"

namespace quill::shell {
namespace {

constexpr std::string_view kShellPrefix = "shell:";

// Replaces invalid UTF-8 with U+FFFD, since dump's default handler would throw on it and the text
// would never reach the page.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::unexpected<Error> unknown_command(std::string_view command) {
    return fail(ErrorKind::InvalidInput, "unknown command `" + std::string(command) + "`");
}

commands::CommandReply run_facility(ShellFacilities& facilities, std::string_view name, std::string_view args_json) {
    const auto done = [] { return commands::CommandReply(Json(nullptr)); };
    // The comma operator runs the void facility first, then yields a successful reply holding
    // null.
    if (name == "minimize") return facilities.minimize(), done();
    if (name == "toggle_maximize") return facilities.toggle_maximize(), done();
    if (name == "close") return facilities.close(), done();
    if (name == "start_drag") return facilities.start_drag(), done();
    if (name == "autostart_is_enabled") return facilities.autostart_is_enabled();
    if (name == "autostart_enable") return facilities.enable_autostart();
    if (name == "autostart_disable") return facilities.disable_autostart();
    if (name == "pick_folder") return facilities.pick_folder();
    if (name == "clipboard_write") {
        // Empty text is read as {}, so it ends in the missing `text` error below, like an object
        // without that key.
        auto args = parse_json(args_json.empty() ? "{}" : args_json);
        if (!args || !args->value.is_object() || !args->value.contains("text") || !args->value["text"].is_string()) {
            return fail(ErrorKind::InvalidInput, "invalid args `text` for command `shell:clipboard_write`: expected a string");
        }
        return facilities.write_clipboard(args->value["text"].get<std::string>());
    }
    return unknown_command(std::string(kShellPrefix) + std::string(name));
}

}  // namespace

void route_page_call(commands::Dispatcher& dispatcher, ShellFacilities& facilities, std::string_view command,
                     std::string_view args_json, const commands::ReplyFn& reply) {
    if (command.starts_with(kShellPrefix)) {
        reply(run_facility(facilities, command.substr(kShellPrefix.size()), args_json));
        return;
    }
    // A false result is taken to mean that dispatch has not replied, so the one reply is made
    // here.
    if (!dispatcher.dispatch(command, args_json, reply)) reply(unknown_command(command));
}

std::optional<PageMessage> parse_page_message(std::string_view json) {
    auto parsed = parse_json(json);
    if (!parsed || !parsed->value.is_object()) return std::nullopt;
    const Json& message = parsed->value;
    const auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string()) return std::nullopt;
    if (*kind == "ready") return PageMessage{};
    if (*kind != "invoke") return std::nullopt;
    const auto id = message.find("id");
    const auto command = message.find("command");
    const auto args = message.find("args");
    // The id must be a JSON integer: 7 passes, while 7.5 and "7" make the whole message void.
    if (id == message.end() || !id->is_number_integer() || command == message.end() || !command->is_string() ||
        args == message.end() || !args->is_string()) {
        return std::nullopt;
    }
    return PageMessage{PageMessage::Kind::Invoke, id->get<std::int64_t>(), command->get<std::string>(),
                       args->get<std::string>()};
}

// A null success for id 7 gives window.__quillstone_native.resolve(7,true,null); and a failure
// passes false with the error message. Dumping that message as JSON quotes and escapes it, so it
// stays one string argument.
std::string reply_script(std::int64_t id, const commands::CommandReply& reply) {
    const std::string value = reply ? dump(*reply) : dump(Json(reply.error().message));
    return "window.__quillstone_native.resolve(" + std::to_string(id) + "," + (reply ? "true" : "false") + "," + value + ");";
}

std::string event_script(const std::string& name, const Json& payload) {
    return "window.__quillstone_native.event(" + dump(Json(name)) + "," + dump(payload) + ");";
}

}  // namespace quill::shell
