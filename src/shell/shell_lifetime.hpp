#pragma once
// The start and the end of the process around the window, the same for every shell.

#include <expected>
#include <string>
#include <vector>

#include "platform/single_instance.hpp"
#include "shell/shell_context.hpp"

namespace quill::shell {

// One instance per user: a later start hands its arguments over and ends; the running one ignores
// them and leaves its window as it is. Answers the claim to hold while the window lives, or the
// code the process ends with at once (0: another instance runs and has the arguments; 1: the check
// failed, with a line on stderr).
std::expected<platform::InstanceClaim, int> claim_instance(const ShellContext& context, const std::vector<std::string>& args);

// After the window has closed: with a command still blocking (a download, a running game) the
// process ends here with `code`, as the window is gone; otherwise `code` goes back to main.
int end_after_window(int code, bool tasks_running);

}  // namespace quill::shell
