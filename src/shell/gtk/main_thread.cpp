#include "shell/gtk/main_thread.hpp"

#include <memory>

#include <glib.h>

namespace quill::shell::gtk {
namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); }

}  // namespace

void run_on_main(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // GLib owns the function from here and frees it through `destroy`.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_once, owned.release(), &destroy);
}

}  // namespace quill::shell::gtk
