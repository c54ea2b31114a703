/*
 * Runs a function on a new thread with a chosen stack size and blocks until it has ended.
 */
#include "platform/thread.hpp"

#include <windows.h>

#include <process.h>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform {
namespace {

unsigned __stdcall run(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

}  // namespace

// `run` gets a pointer to this call's own `work`, which stays alive because the wait below has no
// time limit.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    // With this flag the size is address space reserved, not memory committed at the start.
    const auto started = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), &run, &work,
                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == 0) return std::unexpected(os_error(static_cast<int>(::GetLastError())));
    const windows::Handle thread(reinterpret_cast<HANDLE>(started));
    if (::WaitForSingleObject(thread.get(), INFINITE) == WAIT_FAILED) return std::unexpected(os_error(last_os_error_code()));
    return {};
}

}  // namespace quill::platform
