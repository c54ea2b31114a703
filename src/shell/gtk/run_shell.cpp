#include "shell/run_shell.hpp"

#include <iostream>

#include "platform/single_instance.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace quill::shell {

int run_shell(const ShellContext& context, const std::vector<std::string>& args) {
    // One instance per user: a later start hands its arguments over and ends; the running one
    // ignores them and leaves its window as it is.
    auto folder = platform::instance_folder(context.identifier);
    if (!folder) {
        std::cerr << "QuillstoneLauncher: cannot check for a running instance: " << folder.error().message << '\n';
        return 1;
    }
    auto claim = platform::claim_single_instance(*folder, args, [](std::vector<std::string>) {});
    if (!claim) {
        std::cerr << "QuillstoneLauncher: cannot check for a running instance: " << claim.error().message << '\n';
        return 1;
    }
    if (!claim->lock) return 0;

    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "QuillstoneLauncher: cannot start the shell's event loop (no display)\n";
        return 1;
    }
    gtk::GtkShell shell(context);
    shell.set_up();
    shell.open_window();
    const int code = shell.run();
    if (shell.tasks_running()) {
        // A command still blocks (a download, a running game): the window is gone, so is the process.
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(code);
    }
    return code;
}

}  // namespace quill::shell
