/*
 * Multiplies physical pages by page size, so 4194304 pages of 4096 bytes give 17179869184.
 */
#include "platform/memory.hpp"

#include <cerrno>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace quill::platform {

Result<std::uint64_t> total_physical_memory() {
    // sysconf can return -1 without touching errno, so a stale value must not pass for its reason.
    errno = 0;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) {
        if (errno != 0) return std::unexpected(os_error(errno));
        return fail(ErrorKind::Os, "the system does not tell its physical memory");
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace quill::platform
