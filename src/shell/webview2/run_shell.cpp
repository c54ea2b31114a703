// The Windows shell's start: one instance per user, the WebView2 runtime found (or the player told
// that it is needed), the user data folder, then the window until it closes.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <iostream>

#include "platform/windows/wide.hpp"
#include "shell/run_shell.hpp"
#include "shell/shell_lifetime.hpp"
#include "shell/webview2/modal_ui.hpp"
#include "shell/webview2/runtime_location.hpp"
#include "shell/webview2/webview2_shell.hpp"

namespace quill::shell {
namespace {

int runtime_missing() {
    webview2::show_message(nullptr,
                           L"Для работы лаунчера нужна среда выполнения Microsoft Edge WebView2.\n\n"
                           L"Установите WebView2 Runtime с сайта Microsoft и запустите лаунчер снова.");
    return 2;
}

// The web view's data (cache, storage) in the user's local application data: per user, writable
// without elevation, not roamed. Not beside the executable: under Program Files that folder would be
// written with administrator rights and shared by every user of the machine.
std::optional<std::wstring> user_data_folder(const std::string& identifier) {
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local))) return std::nullopt;
    std::filesystem::path folder(local);
    CoTaskMemFree(local);
    folder /= platform::windows::to_wide(identifier);
    folder /= L"WebView2";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::nullopt;
    return folder.wstring();
}

class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    bool ok() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

void show_error(const std::wstring& text) { webview2::show_message(nullptr, text); }

}  // namespace

int run_shell(const ShellContext& context, const std::vector<std::string>& args) {
    auto instance = claim_instance(context, args);
    if (!instance) return instance.error();

    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const ComApartment apartment;  // the web view wants a single-threaded apartment with a message loop
    if (!apartment.ok()) {
        show_error(L"Не удалось подготовить COM для окна лаунчера.");
        return 1;
    }
    const auto runtime = webview2::locate_runtime(webview2::SystemRegistryView(), webview2::process_architecture());
    if (!runtime) return runtime_missing();
    const auto data = user_data_folder(context.identifier);
    if (!data) {
        show_error(L"Не удалось создать папку данных окна лаунчера в локальной папке приложений пользователя.");
        return 1;
    }

    webview2::WebView2Shell shell(context);
    if (const auto failed = shell.open(*runtime, *data)) {
        std::cerr << "QuillstoneLauncher: " << platform::windows::from_wide(*failed) << '\n';
        return runtime_missing();  // the runtime's library is there but cannot be used
    }
    const int code = shell.run();
    return end_after_window(code, shell.tasks_running());
}

}  // namespace quill::shell
