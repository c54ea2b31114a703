#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace quill::platform {

std::string os_error_text(int code) {
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not live in `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

// Here both categories hold errno values.
std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

Error os_error(int code) { return Error{ErrorKind::Os, os_error_text(code)}; }

int last_os_error_code() { return errno; }

}  // namespace quill::platform
