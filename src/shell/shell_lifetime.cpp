/*
 * Guards both ends of the process: the instance check before the window opens and the exit after
 * it closes.
 */
#include "shell/shell_lifetime.hpp"

#include <cstdlib>
#include <iostream>

namespace quill::shell {

std::expected<platform::InstanceClaim, int> claim_instance(const ShellContext& context, const std::vector<std::string>& args) {
    auto folder = platform::instance_folder(context.identifier);
    if (!folder) {
        std::cerr << "QuillstoneLauncher: cannot check for a running instance: " << folder.error().message << '\n';
        return std::unexpected(1);
    }
    auto claim = platform::claim_single_instance(*folder, args, [](std::vector<std::string>) {});
    if (!claim) {
        std::cerr << "QuillstoneLauncher: cannot check for a running instance: " << claim.error().message << '\n';
        return std::unexpected(1);
    }
    // A claim without a lock is still a success, so this ends with 0 and prints nothing.
    if (!claim->lock) return std::unexpected(0);
    return std::move(*claim);
}

int end_after_window(int code, bool tasks_running) {
    if (tasks_running) {
        // _Exit runs no destructors or atexit handlers, so it doesn't wait for the running
        // commands; buffered output has to be flushed by hand first.
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(code);
    }
    return code;
}

}  // namespace quill::shell
