// launcher-invoke COMMAND ['{json args}']
// launcher-invoke --version
//
// Runs one native command through the launcher's own command layer. Prints the JSON result on
// stdout and exits 0, or prints the failure text on stderr and exits 1. Events the command emits go
// to stderr, one JSON line each: {"event": NAME, "payload": VALUE}. Usage errors exit 2.

#include <atomic>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "commands/dispatcher.hpp"
#include "common/version.hpp"
#include "platform/program_io.hpp"

using namespace quill;

int main(int argc, char** argv) {
    // The JSON result and the event lines are exact bytes; the arguments are UTF-8 on every system.
    platform::use_binary_standard_output();
    const auto arguments = platform::program_arguments(argc, argv);
    if (arguments.size() == 2 && arguments[1] == "--version") {
        std::cout << "launcher-invoke " << launcher_version() << '\n';
        return 0;
    }
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::cerr << "usage: launcher-invoke COMMAND ['{json args}'] | --version\n";
        return 2;
    }
    // Shared with the sink's copies: a game's output relay may still emit after main has returned.
    const auto stderr_lock = std::make_shared<std::mutex>();
    std::atomic<int> exit_code{0};
    commands::CommandContext context{
        .emit =
            [stderr_lock](const std::string& name, const Json& payload) {
                const Json line{{"event", name}, {"payload", payload}};
                std::lock_guard lock(*stderr_lock);
                std::cerr << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
            },
        // One command per run: the session store lives for that one command.
        .session = std::make_shared<manager::SessionStore>(),
        // The invoker ends after the command anyway; an exit request only sets the exit code.
        .request_exit =
            [&exit_code](int code) {
                exit_code = code;
                return true;
            },
    };

    std::promise<commands::CommandReply> done;
    auto result = done.get_future();
    const std::string& name = arguments[1];
    const std::string args = arguments.size() == 3 ? arguments[2] : "";
    {
        commands::Dispatcher dispatcher(context);
        if (!dispatcher.dispatch(name, args, [&done](commands::CommandReply reply) { done.set_value(std::move(reply)); })) {
            std::cerr << "unknown command `" << name << "`\n";
            return 1;
        }
        result.wait();
    }
    const auto reply = result.get();
    if (!reply) {
        std::lock_guard lock(*stderr_lock);
        std::cerr << reply.error().message << '\n';
        return 1;
    }
    std::cout << reply->dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    return exit_code;
}
