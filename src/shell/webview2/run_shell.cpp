// The Windows shell until the web view window exists: the application context is built in full
// (main.cpp), then the player is told that the window is not available yet.

#include <windows.h>

#include "shell/run_shell.hpp"

namespace quill::shell {

int run_shell(const ShellContext& /*context*/, const std::vector<std::string>& /*args*/) {
    MessageBoxW(nullptr, L"Окно лаунчера в этой сборке для Windows пока недоступно.", L"QuillstoneLauncher",
                MB_OK | MB_ICONINFORMATION);
    return 1;
}

}  // namespace quill::shell
