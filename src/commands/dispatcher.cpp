/*
 * Takes a call from its name and JSON text to its reply. Arguments are parsed on the calling
 * thread, so malformed ones are refused before any task exists. Inline and task commands then both
 * go through run_command, which turns a library's exception into a failure reply.
 */
#include "commands/dispatcher.hpp"

#include <exception>
#include <memory>

namespace quill::commands {

Dispatcher::Dispatcher(CommandContext context, std::span<const Command> table)
    : context_(std::move(context)), table_(table) {}

CommandReply run_command(const Command& command, const CommandContext& context, const ParsedJson& args) {
    try {
        return command.run(context, args);
    } catch (const std::exception& e) {
        return fail(ErrorKind::Library, "command `" + std::string(command.name) + "` failed: " + e.what());
    }
}

bool Dispatcher::dispatch(std::string_view name, std::string_view args_text, ReplyFn reply) {
    const Command* command = find_command(table_, name);
    // The one path on which `reply` is not called.
    if (command == nullptr) return false;

    ParsedJson args;
    if (!args_text.empty()) {
        auto parsed = parse_json(args_text, kArgumentLimits);
        if (!parsed) {  // the parser's text never quotes the arguments: a password may be among them
            reply(fail("invalid args for command `" + std::string(name) + "`: ", parsed.error()));
            return true;
        }
        args = std::move(*parsed);
    }
    if (command->runs == Runs::Inline) {
        reply(run_command(*command, context_, args));
        return true;
    }
    // std::function needs a callable that can be copied, which shared pointers allow without
    // copying the arguments. Sharing the reply also keeps it at hand for the refusal below, when
    // submit has dropped the task.
    auto shared_args = std::make_shared<ParsedJson>(std::move(args));
    auto shared_reply = std::make_shared<ReplyFn>(std::move(reply));
    const bool taken = runtime_.submit([this, command, shared_args, shared_reply] {
        (*shared_reply)(run_command(*command, context_, *shared_args));
    });
    if (!taken) {
        (*shared_reply)(fail(ErrorKind::Unavailable, "command `" + std::string(name) + "` not started: " +
                                                         std::to_string(TaskRuntime::kMaxTasks) + " commands are running already"));
    }
    return true;
}

}  // namespace quill::commands
