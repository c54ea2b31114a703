#pragma once
// The Windows shell: a frameless top-level window hosting a WebView2 web view that shows the
// embedded interface at https://quillstone.localhost/, with the page's bridge to the command layer
// and the facilities. UI thread only, apart from post() and emit().
//
// The runtime's event and completion handlers only note what happened and, where more is to be
// done, post it to the window's own message loop: nothing modal (a dialog, the move loop, a
// message box) ever runs inside a handler, and no exception leaves one.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "commands/dispatcher.hpp"
#include "platform/sync.hpp"
#include "shell/page_calls.hpp"
#include "shell/shell_context.hpp"
#include "shell/webview2/com.hpp"
#include "shell/webview2/modal_ui.hpp"
#include "shell/webview2/page_bridge.hpp"
#include "shell/webview2/runtime_location.hpp"
#include "shell/webview2/window_frame.hpp"

namespace quill::shell::webview2 {

class WebView2Shell final : public ShellFacilities {
public:
    explicit WebView2Shell(const ShellContext& context, std::unique_ptr<ModalUi> modal = system_modal_ui());
    ~WebView2Shell() override;
    WebView2Shell(const WebView2Shell&) = delete;
    WebView2Shell& operator=(const WebView2Shell&) = delete;

    // Opens the window "main" and starts the web view in it; a text when that cannot start.
    std::optional<std::wstring> open(const RuntimeLocation& runtime, const std::wstring& user_data_folder);
    // Runs the message loop until the window is gone; the process's exit code.
    int run();
    bool tasks_running() const;
    HWND window() const { return window_; }

    // Runs `work` on the UI thread; callable from any thread. False once the window is gone
    // (the work is then dropped).
    bool post(std::function<void()> work);
    // An event for the page, from any thread (the commands' emit sink).
    void emit(const std::string& name, const Json& payload);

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
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void on_environment(HRESULT result, Com<ICoreWebView2Environment> environment);
    void on_controller(HRESULT result, ICoreWebView2Controller* controller);
    void configure_settings();
    void add_event_handlers();
    void answer_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
    void fit_view();
    void move_focus();
    void run_posted();
    void run_script(const std::string& script);
    void give_up(const std::wstring& what, HRESULT result);
    bool request_exit(int code);

    const ShellContext& context_;
    std::unique_ptr<ModalUi> modal_;
    HWND window_ = nullptr;
    std::unique_ptr<commands::Dispatcher> dispatcher_;
    std::unique_ptr<PageBridge> bridge_;
    Com<ICoreWebView2Environment> environment_;
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> view_;
    Com<ICoreWebView2ExecuteScriptCompletedHandler> script_done_;
    // post() from any thread: the queue and the window it posts to, cleared under the lock when the
    // window is destroyed, so no thread posts to a handle that is gone (or already reused).
    platform::Mutex posted_mutex_;
    HWND post_target_ = nullptr;
    std::deque<std::function<void()>> posted_;
    std::optional<Press> last_press_;
    bool picking_ = false;
    int exit_code_ = 0;
};

}  // namespace quill::shell::webview2
