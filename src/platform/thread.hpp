#pragma once

#include <cstddef>
#include <functional>

#include "common/error.hpp"

namespace quill::platform {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to end.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace quill::platform
