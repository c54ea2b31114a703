#pragma once

#include <functional>

namespace quill::shell::gtk {

// Runs `work` on the thread of GTK's main loop (at once when called there).
void run_on_main(std::function<void()> work);

}  // namespace quill::shell::gtk
