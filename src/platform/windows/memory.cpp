/*
 * Asks Windows for the machine's physical memory in bytes.
 */
#include "platform/memory.hpp"

#include <windows.h>

#include "platform/os_error.hpp"

namespace quill::platform {

Result<std::uint64_t> total_physical_memory() {
    MEMORYSTATUSEX status{};
    // Must be set before the call, which fails without it.
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return std::unexpected(os_error(last_os_error_code()));
    return static_cast<std::uint64_t>(status.ullTotalPhys);
}

}  // namespace quill::platform
