#pragma once
// How a call reaches its command: look the name up, run inline commands at once and every other
// command as a task, and answer through the reply function exactly once.

#include <functional>
#include <span>
#include <string_view>

#include "commands/command.hpp"
#include "commands/command_table.hpp"
#include "commands/task_runtime.hpp"

namespace quill::commands {

using ReplyFn = std::function<void(CommandReply)>;

// The bounds of a call's arguments: nested like any document from outside, but as many values as
// the largest catalogue the launcher accepts (64 MiB of builds), which the page hands back to the
// session store.
inline constexpr JsonLimits kArgumentLimits{.max_depth = 64, .max_values = 16'777'216};

class Dispatcher {
public:
    explicit Dispatcher(CommandContext context, std::span<const Command> table = command_table());

    // False when no command has this name; the caller then answers with its own failure.
    // `args_text` is the JSON text of the argument object (empty: no arguments).
    bool dispatch(std::string_view name, std::string_view args_text, ReplyFn reply);
    // Whether a task command is still queued or running.
    bool tasks_running() const { return runtime_.busy(); }

private:
    CommandContext context_;
    std::span<const Command> table_;
    TaskRuntime runtime_;  // last: its destructor waits for running tasks while the rest still exists
};

// Runs one command on the calling thread; exceptions from libraries end as a failure text.
CommandReply run_command(const Command& command, const CommandContext& context, const ParsedJson& args);

}  // namespace quill::commands
