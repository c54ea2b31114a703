#pragma once
// A command: a name, where it runs, and a body that takes the decoded named arguments. Each
// argument is decoded from the one JSON object of the call by its name; a missing or undecodable
// argument fails the call with a text naming the command and the argument, and the body does not
// run. Unknown members are ignored.

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "commands/emit.hpp"
#include "manager/session_store.hpp"
#include "common/json.hpp"
#include "common/json_decode.hpp"
#include "common/error.hpp"

namespace quill::commands {

using CommandReply = Result<Json>;

// Asks the shell to end its event loop with the exit code; false when the request cannot be
// delivered (the caller then ends the process itself).
using ExitRequest = std::function<bool(int exit_code)>;

// What a command may use besides its arguments: the shell's state registry. The shell fills it in
// its set-up step; the invoker and tests fill it themselves.
struct CommandContext {
    EmitSink emit;
    std::shared_ptr<manager::SessionStore> session;
    ExitRequest request_exit;
};

enum class Runs {
    Inline,  // on the caller's (the shell's main) thread, in arrival order
    Task,    // on the task runtime
};

struct Command {
    std::string_view name;
    Runs runs = Runs::Task;
    std::function<CommandReply(const CommandContext&, const ParsedJson& args)> run;
};

namespace detail {

std::string invalid_args(std::string_view command, std::string_view arg, const std::string& problem);
// Finds the member for `arg`, or fails naming the command and the argument.
Result<const Json*> find_arg(std::string_view command, std::string_view arg, const ParsedJson& args);

template <class T>
bool decode_arg(std::optional<T>& into, std::string_view command, std::string_view arg, const ParsedJson& args,
                Error& failure) {
    auto member = find_arg(command, arg, args);
    if (!member) {
        failure = member.error();
        return false;
    }
    auto decoded = decode_json<T>(**member);
    if (!decoded) {
        failure = Error{ErrorKind::InvalidInput, invalid_args(command, arg, decoded.error().text())};
        return false;
    }
    into.emplace(std::move(*decoded));
    return true;
}

Result<void> check_args_object(std::string_view command, const ParsedJson& args);

}  // namespace detail

// Wraps `body(context, arg1, arg2, ...)` so that its arguments are decoded from the call's object,
// member `names[i]` for parameter i.
template <class... Args>
Command make_command(std::string_view name, Runs runs, CommandReply (*body)(const CommandContext&, Args...),
                     std::array<std::string_view, sizeof...(Args)> names = {}) {
    return Command{name, runs, [name, body, names](const CommandContext& context, const ParsedJson& args) -> CommandReply {
                       if (auto checked = detail::check_args_object(name, args); !checked) return std::unexpected(checked.error());
                       return [&]<std::size_t... I>(std::index_sequence<I...>) -> CommandReply {
                           std::tuple<std::optional<std::decay_t<Args>>...> decoded;
                           Error failure;
                           const bool ok = (detail::decode_arg(std::get<I>(decoded), name, names[I], args, failure) && ...);
                           if (!ok) return std::unexpected(failure);
                           return body(context, std::move(*std::get<I>(decoded))...);
                       }(std::index_sequence_for<Args...>{});
                   }};
}

}  // namespace quill::commands
