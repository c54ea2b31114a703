/*
 * Runs the system's own modal interactions on the calling thread: a folder dialog, a title bar
 * drag and a message box. The folder dialog is a COM object, so that thread must have COM
 * initialised first. Each call blocks until the user is done. The class passes its error text on
 * to the free function, which can also be used without an instance.
 */
#include "shell/webview2/modal_ui.hpp"

#include <shobjidl.h>

#include "platform/windows/wide.hpp"

namespace quill::shell::webview2 {
namespace {

class SystemModalUi final : public ModalUi {
public:
    commands::CommandReply pick_folder(HWND owner) override {
        IFileOpenDialog* raw = nullptr;
        if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&raw))) || raw == nullptr) {
            return fail(ErrorKind::Os, "cannot open the folder dialog");
        }
        // Releases the dialog on every return below, the cancelled one included.
        const std::unique_ptr<IFileOpenDialog, Release> dialog(raw);
        // Stays null unless a path is read at the end; a failure reply comes only from not
        // creating the dialog.
        Json picked(nullptr);
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        // Added to the default options read above, so those are kept; the file system flag ensures
        // that the chosen item has a path to return.
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
        dialog->SetTitle(L"Выбор папки");
        dialog->SetOkButtonLabel(L"Выбрать");
        if (FAILED(dialog->Show(owner))) return picked;  // cancelled
        IShellItem* item = nullptr;
        if (FAILED(dialog->GetResult(&item)) || item == nullptr) return picked;
        const std::unique_ptr<IShellItem, Release> chosen(item);
        PWSTR path = nullptr;
        if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
            picked = platform::windows::from_wide(path);
            // The shell allocated the string, so it is freed here once its text has been
            // converted.
            CoTaskMemFree(path);
        }
        return picked;
    }

    void drag(HWND window) override {
        // The window that got the press may hold the mouse capture, which would keep the mouse
        // from the move loop.
        ReleaseCapture();
        SendMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }

    void show_error(HWND owner, const std::wstring& text) override { show_message(owner, text); }

private:
    struct Release {
        void operator()(IUnknown* object) const { object->Release(); }
    };
};

}  // namespace

std::unique_ptr<ModalUi> system_modal_ui() { return std::make_unique<SystemModalUi>(); }

void show_message(HWND owner, const std::wstring& text) {
    MSGBOXPARAMSW box{};
    box.cbSize = sizeof(box);
    box.hwndOwner = owner;
    box.hInstance = GetModuleHandleW(nullptr);
    box.lpszText = text.c_str();
    box.lpszCaption = L"QuillstoneLauncher";
    box.dwStyle = MB_OK | MB_USERICON;
    // Used only because the style has MB_USERICON; the name is looked up in the module given as
    // hInstance.
    box.lpszIcon = MAKEINTRESOURCEW(1);
    MessageBoxIndirectW(&box);
}

}  // namespace quill::shell::webview2
