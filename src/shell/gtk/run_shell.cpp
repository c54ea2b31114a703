/*
 * Claims the single instance, then starts GTK, sets up the shell and runs its loop. `instance` is
 * declared before `shell`, so on a normal return the claim is released after the shell is
 * destroyed.
 */
#include "shell/run_shell.hpp"

#include <iostream>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell_lifetime.hpp"

namespace quill::shell {

int run_shell(const ShellContext& context, const std::vector<std::string>& args) {
    auto instance = claim_instance(context, args);
    if (!instance) return instance.error();

    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "QuillstoneLauncher: cannot start the shell's event loop (no display)\n";
        return 1;
    }
    gtk::GtkShell shell(context);
    shell.set_up();
    shell.open_window();
    const int code = shell.run();
    return end_after_window(code, shell.tasks_running());
}

}  // namespace quill::shell
