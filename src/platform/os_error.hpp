#pragma once

#include <string>

#include "common/io_error.hpp"

namespace quill::platform {

// The system's description of an error code followed by " (os error N)".
std::string os_error_text(int code);

// An IoError of category Os for `code`.
IoError os_error(int code);

// The calling thread's last system error (errno; GetLastError/WSAGetLastError on Windows).
int last_os_error_code();

}  // namespace quill::platform
