// Process start: finish a self-replacement when started for one, build the application context on
// a thread with an 8 MiB stack, then run the shell until its window closes.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_io.hpp"
#include "platform/thread.hpp"
#include "shell/run_shell.hpp"
#include "shell/shell_context.hpp"
#include "util/self_update.hpp"

namespace {

constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

}  // namespace

int main(int argc, char** argv) {
    using namespace quill;
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    // Started as the new version of a launcher that is replacing itself: take over its path first.
    util::finish_update_if_asked(args);

    std::optional<Result<shell::ShellContext>> built;
    auto ran = platform::run_on_thread_with_stack(kContextThreadStack,
                                                  [&built] { built = shell::build_shell_context(shell::embedded_entries()); });
    if (!ran) {
        std::cerr << "QuillstoneLauncher: cannot start the thread that builds the application context: " << ran.error().message
                  << '\n';
        return 1;
    }
    if (!built || !*built) {
        std::cerr << "QuillstoneLauncher: cannot build the application context: "
                  << (built ? built->error().message : std::string("no result")) << '\n';
        return 1;
    }
    return shell::run_shell(**built, args);
}
