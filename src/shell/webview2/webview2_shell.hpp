#pragma once
// The Windows shell: a frameless top-level window hosting a WebView2 web view that shows the
// embedded interface at https://quillstone.localhost/, with the page's bridge to the command layer
// and the facilities. UI thread only, apart from post().

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <windows.h>

#include "commands/dispatcher.hpp"
#include "shell/page_calls.hpp"
#include "shell/shell_context.hpp"
#include "shell/webview2/com.hpp"
#include "shell/webview2/page_bridge.hpp"
#include "shell/webview2/runtime_location.hpp"

namespace quill::shell::webview2 {

class WebView2Shell final : public ShellFacilities {
public:
    explicit WebView2Shell(const ShellContext& context);
    ~WebView2Shell() override;
    WebView2Shell(const WebView2Shell&) = delete;
    WebView2Shell& operator=(const WebView2Shell&) = delete;

    // Opens the window "main" and starts the web view in it; a text when that cannot start.
    std::optional<std::wstring> open(const RuntimeLocation& runtime, const std::wstring& user_data_folder);
    // Runs the message loop until the window is gone; the process's exit code.
    int run();
    bool tasks_running() const;

    // Runs `work` on the UI thread; callable from any thread.
    void post(std::function<void()> work);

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
    void fit_view();
    void run_script(const std::string& script);
    void fail(const std::wstring& what, HRESULT result);
    bool request_exit(int code);

    const ShellContext& context_;
    HWND window_ = nullptr;
    std::unique_ptr<commands::Dispatcher> dispatcher_;
    std::unique_ptr<PageBridge> bridge_;
    Com<ICoreWebView2Environment> environment_;
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> view_;
    Com<ICoreWebView2ExecuteScriptCompletedHandler> script_done_;
    std::mutex posted_mutex_;
    std::deque<std::function<void()>> posted_;
    int exit_code_ = 0;
};

}  // namespace quill::shell::webview2
