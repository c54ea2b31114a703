/*
 * Turns a parsed HTTP request into a response, either an embedded interface file or a call into
 * the launcher's command layer. answer serves files without a token and checks the token before
 * anything else reaches bridge_call, which picks the handler by path. Commands go through the
 * dispatcher in BridgeState; what they emit lands in the event log there, and /events hands it out
 * by long polling. HTTP error statuses mean the request itself was refused, while a command that
 * fails is answered with 200 and ok set to false.
 */
#include "routes.hpp"

#include <future>
#include <iostream>
#include <memory>

#include "commands/emit.hpp"
#include "shell/page_calls.hpp"

namespace quill::e2e {
namespace {

// Compact output. The replace handler puts a substitute character where a string is not valid
// UTF-8, where the default would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

HttpResponse failure(int status, std::string_view text) { return json_response(status, dump(Json{{"error", text}})); }

// A new route needs an entry both here and in bridge_call. Missing here, a GET for it is looked up
// as a file and a POST gets 405; missing there, a POST for it ends up in emit_event.
bool is_bridge_path(std::string_view path) {
    return path == "/invoke" || path == "/events" || path == "/emit" || path == "/window-calls" ||
           path == "/picked-folder" || path == "/clipboard";
}

// Same time for every wrong token of the right length.
bool token_matches(const std::string* given, const std::string& token) {
    if (given == nullptr || given->size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>((*given)[i] ^ token[i]);
    return difference == 0;
}

std::expected<Json, HttpResponse> json_body(const HttpRequest& request) {
    auto parsed = parse_json(request.body);
    if (!parsed || !parsed->value.is_object()) return std::unexpected(failure(400, "the body must be a JSON object"));
    return std::move(parsed->value);
}

HttpResponse reply_body(const commands::CommandReply& reply) {
    if (reply) return json_response(200, dump(Json{{"ok", true}, {"value", *reply}}));
    return json_response(200, dump(Json{{"ok", false}, {"error", reply.error().message}}));
}

HttpResponse invoke(BridgeState& state, const Json& body) {
    const auto command = body.find("command");
    if (command == body.end() || !command->is_string()) return failure(400, "`command` must be a string");
    const auto args = body.find("args");
    // Missing args reach the command layer as empty text, not as the JSON text null.
    const std::string args_text = args == body.end() ? std::string() : dump(*args);

    // The reply may come from a task thread long after this returns.
    auto done = std::make_shared<std::promise<commands::CommandReply>>();
    // Taken before the call is routed, because the callback may fulfil the promise at once on this
    // thread.
    auto result = done->get_future();
    {
        // Holds main_thread only while the call is routed. Waiting for the reply under it would
        // keep other invocations out until a slow command finished.
        std::lock_guard guard(state.main_thread);
        shell::route_page_call(state.dispatcher, state.facilities, command->get<std::string>(), args_text,
                               [done](commands::CommandReply reply) { done->set_value(std::move(reply)); });
    }
    // Blocks this request until the callback runs. The callback has to run exactly once, since a
    // second set_value would throw.
    return reply_body(result.get());
}

HttpResponse events(BridgeState& state, const Json& body) {
    const auto after = body.find("after");
    std::optional<std::uint64_t> from;
    if (after != body.end() && !after->is_null()) {
        // Refuses -1 and 1.5 as well as strings. A missing or null after leaves from empty, so
        // poll answers at once with the current position.
        if (!after->is_number_unsigned()) return failure(400, "`after` must be a non-negative integer or null");
        from = after->get<std::uint64_t>();
    }
    // Waits without holding main_thread, so commands can be routed meanwhile and their events end
    // the wait.
    const EventBatch batch = state.events.poll(from, state.poll_wait);
    Json list = Json::array();
    for (const LoggedEvent& event : batch.events) list.push_back(Json{{"name", event.name}, {"payload", event.payload}});
    return json_response(200, dump(Json{{"next", batch.next}, {"events", std::move(list)}, {"missed", batch.missed}}));
}

HttpResponse emit_event(BridgeState& state, const Json& body) {
    const auto name = body.find("name");
    if (name == body.end() || !name->is_string()) return failure(400, "`name` must be a string");
    const auto payload = body.find("payload");
    // A missing payload is sent as null.
    auto sent = commands::emit(state.emit, name->get<std::string>(), payload == body.end() ? Json(nullptr) : *payload);
    if (!sent) return json_response(200, dump(Json{{"ok", false}, {"error", sent.error().message}}));
    return json_response(200, dump(Json{{"ok", true}}));
}

HttpResponse set_picked_folder(BridgeState& state, const Json& body) {
    const auto path = body.find("path");
    // Null is a valid value here, but a missing path is refused.
    if (path == body.end() || !(path->is_string() || path->is_null())) {
        return failure(400, "`path` must be a string or null");
    }
    state.facilities.set_picked_folder(*path);
    return json_response(200, dump(Json{{"ok", true}}));
}

HttpResponse bridge_call(BridgeState& state, const HttpRequest& request) {
    if (request.path == "/window-calls") {
        if (request.method != "GET") return failure(405, "use GET");
        return json_response(200, dump(Json{{"calls", state.facilities.window_calls()}}));
    }
    if (request.path == "/clipboard") {
        if (request.method != "GET") return failure(405, "use GET");
        return json_response(200, dump(Json{{"text", state.facilities.clipboard()}}));
    }
    if (request.method != "POST") return failure(405, "use POST");
    auto body = json_body(request);
    if (!body) return body.error();
    if (request.path == "/invoke") return invoke(state, *body);
    if (request.path == "/events") return events(state, *body);
    if (request.path == "/picked-folder") return set_picked_folder(state, *body);
    // Only /emit is left, because answer lets nothing but the paths in is_bridge_path through.
    return emit_event(state, *body);
}

}  // namespace

// The emit callback keeps a pointer to this object, so the state must stay at one address while
// anything can still emit. The dispatcher's context is built from emit, so emit has to be declared
// before dispatcher in the class: members are initialized in declaration order.
BridgeState::BridgeState(std::string session_token, std::span<const shell::EmbeddedEntry> assets)
    : token(std::move(session_token)),
      content(assets),
      emit([this](const std::string& name, const Json& payload) { events.append(name, payload); }),
      dispatcher(commands::CommandContext{
          .emit = emit,
          .session = std::make_shared<manager::SessionStore>(),
          // A replaced launcher would end the shell; the bridge is no launcher and keeps serving.
          .request_exit =
              [](int code) {
                  // Only logs the request and reports it as accepted, so the command that asked
                  // for it carries on as if the exit were under way.
                  std::cerr << "e2e-bridge: exit requested with code " << code << "; the bridge keeps running\n";
                  return true;
              },
      }) {}

HttpResponse answer(BridgeState& state, const HttpRequest& request) {
    const bool reads = request.method == "GET" || request.method == "HEAD";
    // A GET for a bridge path is not looked up as a file; it goes on to the token check like any
    // other bridge call.
    if (reads && !is_bridge_path(request.path)) {
        // HEAD gets the same response as GET here; leaving out the body is up to the with_body
        // argument of write_response.
        auto asset = shell::load_asset(state.content, request.path);
        if (!asset) return HttpResponse{404, "text/plain", "no such file in the embedded interface\n"};
        return HttpResponse{200, std::string(asset->content_type), std::move(asset->bytes)};
    }
    // Comes before the path check, so a POST to an unknown path without the token gets 403 and one
    // with it gets 405.
    if (!token_matches(request.header(kTokenHeader), state.token)) return failure(403, "missing or wrong token");
    if (!is_bridge_path(request.path)) return failure(405, "only GET and HEAD are served outside the bridge's paths");
    return bridge_call(state, request);
}

}  // namespace quill::e2e
