#pragma once
// Runs the desktop shell until its window closes; returns the process's exit code. One
// implementation per toolkit (gtk/ here, webview2/ on Windows).

#include <string>
#include <vector>

#include "shell/shell_context.hpp"

namespace quill::shell {

int run_shell(const ShellContext& context, const std::vector<std::string>& args);

}  // namespace quill::shell
