#pragma once
// What the window does that runs a message loop of the system's own until the user is done: the
// folder dialog, the window's move loop and the failure message. The web view's runtime forbids
// nested message loops inside its event and completion handlers (it can hang), so the shell calls
// these only from work posted to its own message loop. Behind an interface so that the stand-in
// runtime's test can see when they run.

#include <memory>
#include <string>

#include <windows.h>

#include "commands/dispatcher.hpp"

namespace quill::shell::webview2 {

class ModalUi {
public:
    virtual ~ModalUi() = default;
    // The folder the user picked (its path as a JSON string), null when cancelled, or a failure.
    virtual commands::CommandReply pick_folder(HWND owner) = 0;
    // The system's move loop, as if the title bar were held; returns when the button is let go.
    virtual void drag(HWND window) = 0;
    virtual void show_error(HWND owner, const std::wstring& text) = 0;
};

// The system's own: IFileOpenDialog, WM_NCLBUTTONDOWN on the caption, a message box.
std::unique_ptr<ModalUi> system_modal_ui();

// A message box with the launcher's icon (resource 1 of the executable) in the place of the
// system's symbol; the title is the launcher's name.
void show_message(HWND owner, const std::wstring& text);

}  // namespace quill::shell::webview2
