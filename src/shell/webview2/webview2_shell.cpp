#include "shell/webview2/webview2_shell.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "manager/session_store.hpp"
#include "platform/windows/wide.hpp"
#include "shell/autostart_replies.hpp"
#include "shell/bridge_script.hpp"
#include "shell/webview2/environment.hpp"
#include "shell/webview2/page_origin.hpp"

namespace quill::shell::webview2 {
namespace {

constexpr const wchar_t* kWindowClass = L"QuillstoneLauncherWindow";
constexpr UINT kRunPosted = WM_APP + 1;
// The variable the runtime reads when the environment is created: the web view's background from
// its first frame ("0": transparent), before the controller's own setting can apply.
constexpr const wchar_t* kBackgroundVariable = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
// The page's own background, shown in the resize band and before the page paints.
constexpr COLORREF kBackground = RGB(0x15, 0x15, 0x15);

int scaled(int length, UINT dpi) { return MulDiv(length, static_cast<int>(dpi), 96); }

UINT window_dpi(HWND window) {
    const UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : 96;
}

std::wstring hresult_text(HRESULT result) {
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(result));
    return code;
}

HICON launcher_icon(HINSTANCE instance, int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(width_metric),
                                         GetSystemMetrics(height_metric), LR_DEFAULTCOLOR | LR_SHARED));
}

}  // namespace

WebView2Shell::WebView2Shell(const ShellContext& context, std::unique_ptr<ModalUi> modal)
    : context_(context), modal_(std::move(modal)) {
    commands::CommandContext registry{
        .emit = [this](const std::string& name, const Json& payload) { emit(name, payload); },
        .session = std::make_shared<manager::SessionStore>(),
        .request_exit = [this](int code) { return request_exit(code); },
    };
    dispatcher_ = std::make_unique<commands::Dispatcher>(std::move(registry));
    bridge_ = std::make_unique<PageBridge>(
        *dispatcher_, *this, [this](std::function<void()> work) { post(std::move(work)); },
        [this](const std::string& script) { run_script(script); });
    script_done_ = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) {});
}

WebView2Shell::~WebView2Shell() {
    if (window_ != nullptr) DestroyWindow(window_);  // WM_DESTROY closes the web view
    if (controller_) controller_.get()->lpVtbl->Close(controller_.get());
}

std::optional<std::wstring> WebView2Shell::open(const RuntimeLocation& runtime, const std::wstring& user_data_folder) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &WebView2Shell::window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // The launcher's icon (resource 1, made from the logo at build time): the window's caption,
    // the task bar and Alt+Tab.
    window_class.hIcon = launcher_icon(instance, SM_CXICON, SM_CYICON);
    window_class.hIconSm = launcher_icon(instance, SM_CXSMICON, SM_CYSMICON);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);

    // Frameless: the page draws its own title bar; the frame styles stay for the system's
    // minimize, maximize and snap behaviour, and WM_NCCALCSIZE takes the frame away.
    const WindowSpec& spec = context_.window;
    const std::wstring title = platform::windows::to_wide(spec.title);
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              spec.width, spec.height, nullptr, nullptr, instance, this);
    if (window_ == nullptr) return L"cannot create the window (" + hresult_text(HRESULT_FROM_WIN32(GetLastError())) + L")";

    // The size in the window's own DPI, centred in the work area of its monitor.
    const UINT dpi = window_dpi(window_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = std::min(scaled(spec.width, dpi), static_cast<int>(area.right - area.left));
    const int height = std::min(scaled(spec.height, dpi), static_cast<int>(area.bottom - area.top));
    const int left = spec.centered ? area.left + (area.right - area.left - width) / 2 : area.left;
    const int top = spec.centered ? area.top + (area.bottom - area.top - height) / 2 : area.top;
    SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);

    if (spec.transparent) SetEnvironmentVariableW(kBackgroundVariable, L"0");
    if (auto started = create_environment(runtime, user_data_folder, [this](HRESULT result, Com<ICoreWebView2Environment> env) {
            on_environment(result, std::move(env));
        });
        !started) {
        SetEnvironmentVariableW(kBackgroundVariable, nullptr);
        return started.error();
    }
    ShowWindow(window_, SW_SHOW);
    if (spec.focused) SetForegroundWindow(window_);
    return std::nullopt;
}

void WebView2Shell::on_environment(HRESULT result, Com<ICoreWebView2Environment> environment) {
    if (FAILED(result) || !environment) return give_up(L"создать среду WebView2", result);
    if (window_ == nullptr) return;  // closed meanwhile
    environment_ = std::move(environment);
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this](HRESULT created, ICoreWebView2Controller* controller) { on_controller(created, controller); });
    const HRESULT started = environment_.get()->lpVtbl->CreateCoreWebView2Controller(environment_.get(), window_, handler.get());
    if (FAILED(started)) give_up(L"создать окно WebView2", started);
}

void WebView2Shell::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    // Read when the environment was made; a game started later must not inherit it.
    SetEnvironmentVariableW(kBackgroundVariable, nullptr);
    if (FAILED(result) || controller == nullptr) return give_up(L"создать окно WebView2", result);
    if (window_ == nullptr) {  // closed meanwhile: the runtime's window goes too
        controller->lpVtbl->Close(controller);
        return;
    }
    controller_ = Com<ICoreWebView2Controller>::share(controller);
    ICoreWebView2* view = nullptr;
    if (FAILED(controller->lpVtbl->get_CoreWebView2(controller, &view)) || view == nullptr) {
        return give_up(L"получить WebView2", E_NOINTERFACE);
    }
    view_ = Com<ICoreWebView2>(view);
    configure_settings();
    add_event_handlers();

    const std::string script(kBridgeScript);
    const std::wstring bridge = platform::windows::to_wide(script);
    auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([](HRESULT, LPCWSTR) {});
    view->lpVtbl->AddScriptToExecuteOnDocumentCreated(view, bridge.c_str(), added.get());
    view->lpVtbl->AddWebResourceRequestedFilter(view, std::wstring(kResourceFilter).c_str(), kWebResourceContextAll);
    // Transparent where the page has no background of its own (the runtime's newer controller); an
    // older runtime lacks it and stays opaque.
    if (context_.window.transparent) {
        if (const auto newer = controller_.query<ICoreWebView2Controller2>()) {
            newer.get()->lpVtbl->put_DefaultBackgroundColor(newer.get(), WebViewColor{0, 0, 0, 0});
        }
    }
    controller->lpVtbl->put_ZoomFactor(controller, 1.0);
    fit_view();
    controller->lpVtbl->put_IsVisible(controller, TRUE);
    if (GetForegroundWindow() == window_) move_focus();
    view->lpVtbl->Navigate(view, page_address(context_).c_str());
}

void WebView2Shell::configure_settings() {
    ICoreWebView2Settings* raw = nullptr;
    if (FAILED(view_.get()->lpVtbl->get_Settings(view_.get(), &raw)) || raw == nullptr) return;
    const Com<ICoreWebView2Settings> settings(raw);
    auto* s = settings.get();
    s->lpVtbl->put_IsScriptEnabled(s, TRUE);
    s->lpVtbl->put_IsWebMessageEnabled(s, TRUE);
    s->lpVtbl->put_AreDefaultScriptDialogsEnabled(s, TRUE);
    s->lpVtbl->put_IsStatusBarEnabled(s, FALSE);
    s->lpVtbl->put_AreDevToolsEnabled(s, FALSE);
    s->lpVtbl->put_AreDefaultContextMenusEnabled(s, FALSE);
    s->lpVtbl->put_AreHostObjectsAllowed(s, FALSE);
    s->lpVtbl->put_IsZoomControlEnabled(s, FALSE);
    s->lpVtbl->put_IsBuiltInErrorPageEnabled(s, FALSE);
    // The browser's own keys (reload, find, print, ...) need a newer runtime's settings; an older
    // runtime lacks the interface and keeps them, and the launcher still opens.
    if (const auto newer = settings.query<ICoreWebView2Settings3>()) {
        newer.get()->lpVtbl->put_AreBrowserAcceleratorKeysEnabled(newer.get(), FALSE);
    }
}

void WebView2Shell::add_event_handlers() {
    ICoreWebView2* view = view_.get();
    EventToken token{};
    auto navigation = make_handler<ICoreWebView2NavigationStartingEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            TaskString uri;
            args->lpVtbl->get_Uri(args, uri.put());
            // The window shows the embedded page only; links leave through the link commands.
            if (!is_own_page(uri.view())) {
                args->lpVtbl->put_Cancel(args, TRUE);
                return;
            }
            // In the same queue as the page's messages, so each is judged against its own document.
            post([this] { bridge_->document_starting(); });
        });
    view->lpVtbl->add_NavigationStarting(view, navigation.get(), &token);

    auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            // Handled without a new window: nothing opens.
            args->lpVtbl->put_Handled(args, TRUE);
        });
    view->lpVtbl->add_NewWindowRequested(view, new_window.get(), &token);

    auto message = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            TaskString source;
            TaskString text;
            if (FAILED(args->lpVtbl->get_Source(args, source.put()))) return;
            // The bridge posts JSON text; anything else is not from it.
            if (FAILED(args->lpVtbl->TryGetWebMessageAsString(args, text.put()))) return;
            // Answered from the window's own loop: a facility may open the folder dialog or start
            // the move loop, which must not run inside the runtime's handler.
            post([this, from = std::wstring(source.view()), json = platform::windows::from_wide(text.view())] {
                bridge_->message(from, json);
            });
        });
    view->lpVtbl->add_WebMessageReceived(view, message.get(), &token);

    auto resource = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) { answer_resource(args); });
    view->lpVtbl->add_WebResourceRequested(view, resource.get(), &token);
}

void WebView2Shell::answer_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!environment_) return;
    ICoreWebView2WebResourceRequest* raw_request = nullptr;
    if (FAILED(args->lpVtbl->get_Request(args, &raw_request)) || raw_request == nullptr) return;
    const Com<ICoreWebView2WebResourceRequest> request(raw_request);
    TaskString uri;
    if (FAILED(request.get()->lpVtbl->get_Uri(request.get(), uri.put()))) return;
    const ResourceAnswer answer = answer_resource_request(context_.content, uri.view());
    IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size()));
    if (body == nullptr) return;  // out of memory: the runtime answers the request itself
    ICoreWebView2WebResourceResponse* response = nullptr;
    const HRESULT made = environment_.get()->lpVtbl->CreateWebResourceResponse(
        environment_.get(), body, answer.status, answer.reason.c_str(), answer.headers.c_str(), &response);
    body->Release();  // the response holds its own reference
    if (FAILED(made) || response == nullptr) return;
    const Com<ICoreWebView2WebResourceResponse> owned(response);
    args->lpVtbl->put_Response(args, response);
}

void WebView2Shell::fit_view() {
    if (!controller_ || window_ == nullptr) return;
    RECT client{};
    GetClientRect(window_, &client);
    const int band = context_.window.resizable && !context_.window.decorations
                         ? resize_band(window_dpi(window_), IsZoomed(window_) != FALSE)
                         : 0;
    controller_.get()->lpVtbl->put_Bounds(controller_.get(), view_bounds(client.right, client.bottom, band));
}

void WebView2Shell::move_focus() {
    // Typing after Alt+Tab or a click on the task bar reaches the page (the login field), not the
    // host window around it.
    if (controller_) controller_.get()->lpVtbl->MoveFocus(controller_.get(), kMoveFocusProgrammatic);
}

void WebView2Shell::run_script(const std::string& script) {
    if (!view_) return;
    const std::wstring text = platform::windows::to_wide(script);
    view_.get()->lpVtbl->ExecuteScript(view_.get(), text.c_str(), script_done_.get());
}

void WebView2Shell::give_up(const std::wstring& what, HRESULT result) {
    // Called from the runtime's completion handlers: the message box (a modal loop) waits for the
    // window's own loop.
    SetEnvironmentVariableW(kBackgroundVariable, nullptr);  // no controller is coming to take it away
    const std::wstring text = L"Не удалось " + what + L" (" + hresult_text(result) + L").";
    post([this, text] {
        modal_->show_error(window_, text);
        exit_code_ = 1;
        if (window_ != nullptr) DestroyWindow(window_);
    });
}

int WebView2Shell::run() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return exit_code_;
}

bool WebView2Shell::tasks_running() const { return dispatcher_->tasks_running(); }

bool WebView2Shell::post(std::function<void()> work) {
    std::lock_guard lock(posted_mutex_);
    if (post_target_ == nullptr) return false;
    posted_.push_back(std::move(work));
    // Should the queue be full, the work still runs with the next batch.
    PostMessageW(post_target_, kRunPosted, 0, 0);
    return true;
}

void WebView2Shell::run_posted() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(posted_mutex_);
        work.swap(posted_);
    }
    for (auto& item : work) guarded(item);
}

void WebView2Shell::emit(const std::string& name, const Json& payload) { bridge_->emit(name, payload); }

bool WebView2Shell::request_exit(int code) {
    return post([this, code] {
        exit_code_ = code;
        if (window_ != nullptr) DestroyWindow(window_);
    });
}

LRESULT CALLBACK WebView2Shell::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* shell = static_cast<WebView2Shell*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        shell->window_ = window;
        {
            std::lock_guard lock(shell->posted_mutex_);
            shell->post_target_ = window;
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shell));
    }
    auto* shell = reinterpret_cast<WebView2Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (shell == nullptr || shell->window_ == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // The system's frames are below: nothing may unwind through them.
    LRESULT answer = 0;
    if (FAILED(guarded([&] { answer = shell->handle(message, wparam, lparam); }))) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return answer;
}

LRESULT WebView2Shell::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCCALCSIZE:
        if (wparam == TRUE && !context_.window.decorations) {
            // No frame: the client area is the whole window; a maximized window would otherwise
            // reach past the screen by its invisible frame.
            if (IsZoomed(window_)) {
                MONITORINFO monitor{};
                monitor.cbSize = sizeof(monitor);
                GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
                reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] = monitor.rcWork;
            }
            return 0;
        }
        break;
    case WM_NCHITTEST: {
        // The web view covers all but a band at the edges; over the band the window is resized.
        if (context_.window.decorations || !context_.window.resizable) break;
        RECT frame{};
        GetWindowRect(window_, &frame);
        const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        const LRESULT hit = frame_hit(frame, point, resize_band(window_dpi(window_), IsZoomed(window_) != FALSE));
        if (hit != HTNOWHERE) return hit;
        break;
    }
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(window_, &client);
        const HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    case WM_GETMINMAXINFO: {
        const UINT dpi = window_dpi(window_);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize.x = scaled(context_.window.min_width, dpi);
        limits->ptMinTrackSize.y = scaled(context_.window.min_height, dpi);
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: the system suggests the rectangle that keeps the
        // window's logical size there.
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        fit_view();
        return 0;
    }
    case WM_SIZE:
        fit_view();
        return 0;
    case WM_MOVE:
    case WM_MOVING:
        if (controller_) controller_.get()->lpVtbl->NotifyParentWindowPositionChanged(controller_.get());
        break;
    case WM_ACTIVATE:
        // Activated (not minimized): the focus goes into the web view instead of staying on the
        // host window, where DefWindowProc would put it.
        if (controller_ && LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
            move_focus();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        move_focus();
        return 0;
    case kRunPosted:
        run_posted();
        return 0;
    case WM_CLOSE:
        DestroyWindow(window_);
        return 0;
    case WM_DESTROY: {
        std::deque<std::function<void()>> dropped;
        {
            // From here on post() refuses: the handle is about to go, and the system may reuse it.
            std::lock_guard lock(posted_mutex_);
            post_target_ = nullptr;
            dropped.swap(posted_);
        }
        if (controller_) controller_.get()->lpVtbl->Close(controller_.get());
        controller_ = {};
        view_ = {};
        environment_ = {};
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        window_ = nullptr;
        PostQuitMessage(exit_code_);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void WebView2Shell::minimize() {
    if (window_ != nullptr) ShowWindow(window_, SW_MINIMIZE);
}

void WebView2Shell::toggle_maximize() {
    if (window_ != nullptr) ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

void WebView2Shell::close() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
}

void WebView2Shell::start_drag() {
    // The page asks on its press in the title bar. A second press soon after, at about the same
    // place, is a double click: maximize or restore, as a system title bar does. Otherwise the
    // system's move loop moves the window (and snaps it at the screen's edges).
    if (window_ == nullptr) return;
    Press press{GetTickCount(), {}};
    GetCursorPos(&press.at);
    const SIZE slop{GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)};
    if (is_double_press(last_press_, press, GetDoubleClickTime(), slop)) {
        last_press_.reset();
        toggle_maximize();
        return;
    }
    last_press_ = press;
    modal_->drag(window_);
}

commands::CommandReply WebView2Shell::autostart_is_enabled() { return autostart_is_enabled_reply(); }
commands::CommandReply WebView2Shell::enable_autostart() { return enable_autostart_reply(); }
commands::CommandReply WebView2Shell::disable_autostart() { return disable_autostart_reply(); }

commands::CommandReply WebView2Shell::pick_folder() {
    if (window_ == nullptr) return Json(nullptr);
    // The dialog's own loop still runs the window's posted work: a second request meanwhile is
    // refused rather than stacking a second dialog.
    if (picking_) return fail(ErrorKind::InvalidInput, "the folder dialog is already open");
    picking_ = true;
    auto picked = modal_->pick_folder(window_);
    picking_ = false;
    return picked;
}

commands::CommandReply WebView2Shell::write_clipboard(const std::string& text) {
    const std::wstring wide = platform::windows::to_wide(text);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return fail(ErrorKind::Os, "cannot write the clipboard");
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenClipboard(window_)) {
        GlobalFree(memory);
        return fail(ErrorKind::Os, "cannot write the clipboard");
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed) {
        GlobalFree(memory);  // still ours when the system did not take it
        return fail(ErrorKind::Os, "cannot write the clipboard");
    }
    return Json(nullptr);
}

}  // namespace quill::shell::webview2
