/*
 * Keeps the process-wide state and defers work to a message loop. Queued work waits in that state
 * until a message to a hidden message-only window makes the window procedure drain it. The string
 * helpers convert between UTF-8 and UTF-16 and make COM-allocated copies.
 */
#include "stand_in_state.hpp"

#include <objbase.h>

#include <cwchar>

namespace quill::stand_in {
namespace {

constexpr UINT kRunLater = WM_APP + 7;

LRESULT CALLBACK pump_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kRunLater) return DefWindowProcW(window, message, wparam, lparam);
    std::deque<std::function<void()>> work;
    // Taking the whole batch first lets an item call later() safely: its work lands in the emptied
    // queue and runs on its own message. After two later() calls, the first message runs both
    // items and the second finds nothing.
    work.swap(state().queue);
    for (auto& item : work) {
        // An exception must not unwind through the system's message dispatch; caught per item, it
        // also leaves the rest of the batch running.
        try {
            item();
        } catch (...) {
            record("stand-in: work threw");
        }
    }
    return 0;
}

HWND pump() {
    State& s = state();
    if (s.pump != nullptr) return s.pump;
    // Registered under this library's own handle: another copy of the library loaded from another
    // folder keeps a class (and a queue) of its own.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&pump_proc), &self);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &pump_proc;
    window_class.hInstance = self;
    window_class.lpszClassName = L"QuillStandInRuntimePump";
    RegisterClassW(&window_class);
    // The window belongs to the thread that first gets here, so that thread's loop runs all queued
    // work.
    s.pump = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             window_class.hInstance, nullptr);
    return s.pump;
}

}  // namespace

State& state() {
    static State the_state;
    return the_state;
}

void record(std::string call) { state().calls.push_back(std::move(call)); }

void later(std::function<void()> work) {
    state().queue.push_back(std::move(work));
    PostMessageW(pump(), kRunLater, 0, 0);
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    // With an explicit length no terminator is counted: four Cyrillic letters give 8 bytes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

HRESULT task_copy(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    std::wmemcpy(*out, text.data(), text.size());
    (*out)[text.size()] = L'\0';
    return S_OK;
}

}  // namespace quill::stand_in
