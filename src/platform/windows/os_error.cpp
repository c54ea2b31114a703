/*
 * Turns Windows error codes into text that ends in the number, and wraps it as an Error for
 * callers that return failures.
 */
#include "platform/os_error.hpp"

#include <windows.h>

#include "platform/windows/wide.hpp"

namespace quill::platform {

std::string os_error_text(int code) {
    wchar_t buffer[2048];
    // No arguments are passed, so inserts such as %1 must stay unexpanded. A failed HRESULT
    // arrives negative: 0x80070005 is looked up unsigned but printed as -2147024891.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code), 0,
                         buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    if (length == 0) {
        const DWORD failure = ::GetLastError();
        return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " + std::to_string(failure) + ")" + suffix;
    }
    std::wstring_view text(buffer, length);
    // The message table's texts end in a line break.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.remove_suffix(1);
    return windows::from_wide(text) + suffix;
}

std::string os_error_text(const std::error_code& error) {
    // Other categories number their errors differently, so their values must not reach the
    // system's message table.
    if (error.category() == std::system_category()) return os_error_text(error.value());
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Error os_error(int code) { return Error{ErrorKind::Os, os_error_text(code)}; }

// Read this straight after the failure: later system calls on the thread may overwrite it.
int last_os_error_code() { return static_cast<int>(::GetLastError()); }

}  // namespace quill::platform
