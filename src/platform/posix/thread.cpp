/*
 * Runs one job on a new thread with a stack size of the caller's choice and waits for its end.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include "platform/os_error.hpp"

namespace quill::platform {
namespace {

void* run(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
    pthread_attr_t attributes;
    // pthread calls return their error code and do not report through errno.
    if (int rc = pthread_attr_init(&attributes); rc != 0) return std::unexpected(os_error(rc));
    int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, &run, &work);
    pthread_attr_destroy(&attributes);
    if (rc != 0) return std::unexpected(os_error(rc));
    // The thread uses `work` by pointer, so this frame must outlive it.
    if (rc = pthread_join(thread, nullptr); rc != 0) return std::unexpected(os_error(rc));
    return {};
}

}  // namespace quill::platform
