#pragma once
// The Linux shell: a GTK 3 window hosting a WebKitGTK web view that shows the embedded interface
// under the shell's private scheme, with the page's bridge to the command layer and the facilities.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/dispatcher.hpp"
#include "shell/page_calls.hpp"
#include "shell/shell_context.hpp"

namespace quill::shell::gtk {

class GtkShell final : public ShellFacilities {
public:
    explicit GtkShell(const ShellContext& context);
    ~GtkShell() override;

    // The set-up step: the state registry for the commands, before the window takes calls.
    void set_up();
    // Opens the window "main" and loads the page.
    void open_window();
    // Runs GTK's loop until the window closes or an exit is requested.
    int run();
    // Whether commands are still running (checked when the loop has ended).
    bool tasks_running() const;

    // ShellFacilities
    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void start_drag() override;
    commands::CommandReply autostart_is_enabled() override;
    commands::CommandReply enable_autostart() override;
    commands::CommandReply disable_autostart() override;
    commands::CommandReply pick_folder() override;
    commands::CommandReply write_clipboard(const std::string& text) override;

private:
    struct ButtonPress {
        guint button;
        gint x_root;
        gint y_root;
        guint32 time;
    };

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static void on_destroy(GtkWidget*, gpointer self);
    // Under QUILLSTONE_PAGE_CONSOLE=1: the moment the window is shown and the page's start marks,
    // on standard output for the start-up benchmark.
    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer);
    static void on_start_marks(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer);

    void handle_message(const std::string& json);
    // Runs a script in the page, or keeps it until the page's bridge is ready. Main thread only.
    void deliver(std::string script);
    void deliver_reply(std::uint64_t generation, std::int64_t id, const commands::CommandReply& reply);
    bool request_exit(int code);
    bool from_own_origin(const char* uri) const;

    const ShellContext& context_;
    std::string origin_;  // "quillstone://quillstone.localhost/"
    WebKitWebContext* web_context_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<commands::Dispatcher> dispatcher_;
    bool page_ready_ = false;
    std::uint64_t generation_ = 0;  // counts documents: replies meant for an earlier one are dropped
    std::deque<std::string> waiting_scripts_;
    std::optional<ButtonPress> last_press_;
    int exit_code_ = 0;
    bool loop_running_ = false;
};

}  // namespace quill::shell::gtk
