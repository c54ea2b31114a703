#pragma once

#include <string>
#include <system_error>

#include "common/error.hpp"

namespace quill::platform {

// The system's description of an error code followed by " (os error N)".
std::string os_error_text(int code);

// The same for an error the standard library reports. On Windows, libstdc++'s file system calls
// report C runtime codes (the generic category), which are not the system's codes: those keep
// the library's own description.
std::string os_error_text(const std::error_code& error);

// An Error of category Os for `code`.
Error os_error(int code);

// The calling thread's last system error (errno; GetLastError/WSAGetLastError on Windows).
int last_os_error_code();

// That error as a failure value.
inline std::unexpected<Error> last_error() { return std::unexpected(os_error(last_os_error_code())); }

}  // namespace quill::platform
