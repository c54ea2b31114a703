// A launcher without its window, for the release update test (tests/cli/release_update_test.sh).
// It starts as the launcher does (src/main.cpp: an update hand-over first) and then, where the
// launcher opens its window, does what the start screen does about updates, through the same
// command layer and with the same calls:
//
//   --version        prints "QuillstoneLauncher VERSION"
//   --check-update   the start screen's sequence (ui/src/screens/start/startSequence.ts):
//                    server_is_alive, which must answer (else the failure, exit 1), then
//                    get_launcher_update and, when that answers an image,
//                    reopen_with_launcher_update with it. Prints "no update" or "updating".
//
// Every start appends "started VERSION PATH" (the path it runs from) to the file QUILL_LAUNCHER_LOG
// names, if set. The test builds it twice, the second time with the next version as its version
// source and nothing else changed.

#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "common/version.hpp"
#include "platform/process.hpp"
#include "platform/program_io.hpp"
#include "util/self_update.hpp"

using namespace quill;

namespace {

commands::CommandReply call(commands::Dispatcher& dispatcher, std::string_view name, const std::string& args) {
    std::promise<commands::CommandReply> done;
    auto reply = done.get_future();
    if (!dispatcher.dispatch(name, args, [&done](commands::CommandReply r) { done.set_value(std::move(r)); })) {
        return fail(ErrorKind::InvalidInput, "unknown command " + std::string(name));
    }
    return reply.get();
}

}  // namespace

int main(int argc, char** argv) {
    platform::use_binary_standard_output();  // the test compares the lines exactly
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    // The product's own waiting bounds: the test must see the hand-over the players get.
    util::finish_update_if_asked(args);

    const auto self = platform::current_executable();
    if (const char* log = std::getenv("QUILL_LAUNCHER_LOG")) {
        std::ofstream(log, std::ios::app) << "started " << launcher_version() << ' ' << (self ? self->string() : "?") << '\n';
    }

    if (args.size() == 2 && args[1] == "--version") {
        std::cout << "QuillstoneLauncher " << launcher_version() << '\n';
        return 0;
    }
    if (args.size() != 2 || args[1] != "--check-update") return 0;

    bool exit_requested = false;
    commands::CommandContext context{
        .emit = [](const std::string&, const Json&) {},
        .session = std::make_shared<manager::SessionStore>(),
        // The window would close; here the process ends once the command has answered.
        .request_exit =
            [&exit_requested](int) {
                exit_requested = true;
                return true;
            },
    };
    commands::Dispatcher dispatcher(context);
    // The update check answers [] when the server cannot be reached: the connection first.
    if (const auto alive = call(dispatcher, "server_is_alive", ""); !alive) {
        std::cerr << "server_is_alive: " << alive.error().message << '\n';
        return 1;
    }
    const auto image = call(dispatcher, "get_launcher_update", "");
    if (!image) {
        std::cerr << "get_launcher_update: " << image.error().message << '\n';
        return 1;
    }
    if (image->empty()) {
        std::cout << "no update\n";
        return 0;
    }
    // The page hands the answer back as it came, as JSON text.
    const auto reopened = call(dispatcher, "reopen_with_launcher_update", "{\"file\":" + image->dump() + "}");
    if (!reopened) {
        std::cerr << "reopen_with_launcher_update: " << reopened.error().message << '\n';
        return 1;
    }
    std::cout << (exit_requested ? "updating\n" : "kept running\n");
    return 0;
}
