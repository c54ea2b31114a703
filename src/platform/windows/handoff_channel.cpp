#include "platform/handoff_channel.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {
namespace {

using windows::Handle;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// One overlapped read or write on a handle opened for overlapped I/O, waited for at most
// `timeout_ms` (INFINITE: to its end); a failure is the system's error code, ERROR_TIMEOUT when
// the time ran out (the transfer is then cancelled).
std::expected<DWORD, DWORD> overlapped_transfer(HANDLE handle, bool write, void* data, DWORD size, DWORD timeout_ms = INFINITE) {
    const Handle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done.valid()) return std::unexpected(::GetLastError());
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.get();
    DWORD moved = 0;
    const BOOL finished = write ? ::WriteFile(handle, data, size, &moved, &overlapped)
                                : ::ReadFile(handle, data, size, &moved, &overlapped);
    if (!finished && ::GetLastError() != ERROR_IO_PENDING) return std::unexpected(::GetLastError());
    if (!finished && ::WaitForSingleObject(done.get(), timeout_ms) != WAIT_OBJECT_0) {
        ::CancelIoEx(handle, &overlapped);
        (void)::GetOverlappedResult(handle, &overlapped, &moved, TRUE);  // the buffer is ours again only then
        return std::unexpected(static_cast<DWORD>(ERROR_TIMEOUT));
    }
    if (!::GetOverlappedResult(handle, &overlapped, &moved, TRUE)) return std::unexpected(::GetLastError());
    return moved;
}

DWORD milliseconds_left(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(left);
}

DWORD WINAPI flush_pipe(void* pipe) {
    const BOOL flushed = ::FlushFileBuffers(pipe);
    const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(pipe);
    return error;
}

// FlushFileBuffers waits until the peer has read everything, for as long as the peer likes: here
// it runs on a thread of its own with a duplicate of the handle, and is cancelled when the time
// runs out. A flush that even the cancel does not end is left to its thread, which holds only the
// duplicate.
Result<void> bounded_flush(HANDLE pipe, DWORD timeout_ms) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), pipe, ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return last_error();
    }
    const Handle thread(::CreateThread(nullptr, 64 * 1024, &flush_pipe, copy, 0, nullptr));
    if (!thread.valid()) {
        const auto error = last_error();
        ::CloseHandle(copy);
        return error;
    }
    if (::WaitForSingleObject(thread.get(), timeout_ms) != WAIT_OBJECT_0) {
        ::CancelSynchronousIo(thread.get());
        (void)::WaitForSingleObject(thread.get(), 1000);
        return fail(ErrorKind::Other, "the hand-off channel's peer did not read the payload in time");
    }
    DWORD result = ERROR_SUCCESS;
    if (!::GetExitCodeThread(thread.get(), &result)) return last_error();
    if (result != ERROR_SUCCESS) return std::unexpected(os_error(static_cast<int>(result)));
    return {};
}

// A new instance of the served pipe; the first one refuses to join a pipe someone else serves.
HANDLE new_instance(const std::wstring& name, bool first) {
    return ::CreateNamedPipeW(name.c_str(),
                              PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                              PIPE_UNLIMITED_INSTANCES, 64 * 1024, 64 * 1024, 0, nullptr);
}

}  // namespace

HandoffConnection& HandoffConnection::operator=(HandoffConnection&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, kInvalid);
    }
    return *this;
}

HandoffConnection::~HandoffConnection() { (void)close(); }

Result<void> HandoffConnection::close() {
    if (handle_ == kInvalid) return {};
    if (!::CloseHandle(as_handle(std::exchange(handle_, kInvalid)))) return last_error();
    return {};
}

Result<ProcessId> HandoffConnection::peer_process() const {
    ULONG server = 0;
    if (!::GetNamedPipeServerProcessId(as_handle(handle_), &server)) return last_error();
    if (server == 0) return fail(ErrorKind::Other, "the hand-off channel's peer is unknown");
    return static_cast<ProcessId>(server);
}

Result<void> HandoffConnection::write_all(std::span<const std::uint8_t> bytes) {
    // One overlapped write of the whole payload, then a flush that returns once the peer has read
    // it all, both within kHandoffTimeout: a program squatting the channel cannot hold the launch.
    if (bytes.size() > MAXDWORD) return fail(ErrorKind::InvalidInput, "the hand-off payload is too large");
    const auto deadline = std::chrono::steady_clock::now() + kHandoffTimeout;
    auto written = overlapped_transfer(as_handle(handle_), true, const_cast<std::uint8_t*>(bytes.data()),
                                       static_cast<DWORD>(bytes.size()), milliseconds_left(deadline));
    if (!written) return std::unexpected(os_error(static_cast<int>(written.error())));
    if (*written != bytes.size()) return fail(ErrorKind::WriteZero, "the hand-off channel took only part of the payload");
    return bounded_flush(as_handle(handle_), milliseconds_left(deadline));
}

Result<std::size_t> HandoffConnection::read(std::span<std::uint8_t> into) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    auto got = overlapped_transfer(as_handle(handle_), false, into.data(), want);
    if (!got) {
        // The other end closed: the end of the stream.
        if (got.error() == ERROR_BROKEN_PIPE || got.error() == ERROR_PIPE_NOT_CONNECTED) return 0;
        return std::unexpected(os_error(static_cast<int>(got.error())));
    }
    return static_cast<std::size_t>(*got);
}

Result<HandoffConnection> open_handoff_channel(std::string_view path) {
    const std::wstring name = windows::to_wide(path);
    const auto deadline = std::chrono::steady_clock::now() + kHandoffTimeout;
    for (;;) {
        // Identification only: whoever serves the pipe may learn who connected but can never act
        // as the launcher (which runs with administrator rights).
        HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            HandoffConnection connection(reinterpret_cast<HandoffConnection::Native>(pipe));
            DWORD mode = PIPE_READMODE_BYTE;
            if (!::SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr)) return last_error();
            return connection;
        }
        // Every instance is taken: wait for one to be free. This is no failed attempt.
        if (::GetLastError() != ERROR_PIPE_BUSY) return last_error();
        const DWORD left = milliseconds_left(deadline);
        if (left == 0) return fail(ErrorKind::Other, "the hand-off channel stayed busy");
        if (!::WaitNamedPipeW(name.c_str(), left) && ::GetLastError() != ERROR_SEM_TIMEOUT) {
            return last_error();
        }
    }
}

HandoffListener::HandoffListener(HandoffListener&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

HandoffListener::~HandoffListener() {
    // A pipe disappears with its last handle; there is no file to remove.
    if (handle_ != -1) ::CloseHandle(as_handle(handle_));
}

Result<HandoffConnection> HandoffListener::accept(std::chrono::milliseconds timeout) {
    const Handle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connected.valid()) return last_error();
    OVERLAPPED overlapped{};
    overlapped.hEvent = connected.get();
    const HANDLE pipe = as_handle(handle_);
    if (!::ConnectNamedPipe(pipe, &overlapped)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_IO_PENDING) {
            const DWORD waited = ::WaitForSingleObject(connected.get(), static_cast<DWORD>(std::max<long long>(timeout.count(), 0)));
            if (waited != WAIT_OBJECT_0) {
                ::CancelIoEx(pipe, &overlapped);
                DWORD ignored = 0;
                ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
                return fail(ErrorKind::Other, "nobody connected to the hand-off channel in time");
            }
            DWORD ignored = 0;
            if (!::GetOverlappedResult(pipe, &overlapped, &ignored, FALSE)) return last_error();
        } else if (error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
            // (ERROR_NO_DATA: the client came, wrote and closed already; its bytes can still be read.)
            return last_error();
        }
    }
    // The connected instance goes to the caller; a fresh one serves the next client.
    const HANDLE next = new_instance(windows::to_wide(path_), false);
    if (next == INVALID_HANDLE_VALUE) return last_error();
    return HandoffConnection(reinterpret_cast<HandoffConnection::Native>(std::exchange(handle_, reinterpret_cast<std::intptr_t>(next))));
}

Result<HandoffListener> serve_handoff_channel(std::string_view path) {
    const HANDLE pipe = new_instance(windows::to_wide(path), true);
    if (pipe == INVALID_HANDLE_VALUE) return last_error();
    return HandoffListener(reinterpret_cast<std::intptr_t>(pipe), std::string(path));
}

}  // namespace quill::platform
