#include "platform/single_instance.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "common/json.hpp"
#include "common/utf8_path.hpp"
#include "platform/folder.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/autostart_task.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/instance_pipe_name.hpp"
#include "platform/windows/nt_files.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {
namespace {

using windows::Handle;

constexpr std::size_t kMaxMessage = 64 * 1024;
constexpr DWORD kReadWaitMs = 2000;

// Waits for an overlapped operation on `pipe` or for `stop`; false when stopped or timed out
// (the operation is then cancelled).
bool finish(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stop, DWORD timeout, DWORD& moved) {
    const HANDLE waits[] = {overlapped.hEvent, stop};
    const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, timeout);
    if (woke != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &moved, FALSE) != FALSE;
}

class WindowsInstanceLock final : public InstanceLock {
public:
    WindowsInstanceLock(Handle lock, Handle pipe, Handle stop, SecondStartHandler handler)
        : lock_(std::move(lock)), pipe_(std::move(pipe)), stop_(std::move(stop)) {
        // Without a pipe (its name was taken) the instance runs on, and a later start ends alone.
        if (pipe_.valid()) thread_ = std::thread([this, handler = std::move(handler)] { serve(handler); });
    }
    ~WindowsInstanceLock() override {
        ::SetEvent(stop_.get());
        if (thread_.joinable()) thread_.join();
    }

private:
    void serve(const SecondStartHandler& handler) {
        const Handle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event.valid()) return;
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event.get();
            ::ResetEvent(event.get());
            DWORD moved = 0;
            if (!::ConnectNamedPipe(pipe_.get(), &overlapped)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_IO_PENDING) {
                    if (!finish(pipe_.get(), overlapped, stop_.get(), INFINITE, moved)) return;
                } else if (error != ERROR_PIPE_CONNECTED && error != ERROR_NO_DATA) {
                    // (ERROR_NO_DATA: the later start wrote and closed before this call; what it
                    // wrote is still there to read.)
                    return;
                }
            }
            const std::string message = read_message(event.get());
            ::DisconnectNamedPipe(pipe_.get());
            if (::WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
            std::vector<std::string> args;
            if (auto parsed = parse_json(message); parsed && parsed->value.is_array()) {
                for (const auto& a : parsed->value) {
                    if (a.is_string()) args.push_back(a.get<std::string>());
                }
            }
            if (handler) handler(std::move(args));
        }
    }

    std::string read_message(HANDLE event) {
        std::string message;
        char buffer[4096];
        while (message.size() < kMaxMessage) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            ::ResetEvent(event);
            DWORD got = 0;
            if (!::ReadFile(pipe_.get(), buffer, sizeof buffer, &got, &overlapped)) {
                if (::GetLastError() != ERROR_IO_PENDING) break;  // the writer closed: the end
                if (!finish(pipe_.get(), overlapped, stop_.get(), kReadWaitMs, got)) break;
            }
            if (got == 0) break;
            message.append(buffer, got);
        }
        return message;
    }

    Handle lock_;
    Handle pipe_;
    Handle stop_;
    std::thread thread_;
};

constexpr DWORD kHandOverWriteMs = 5000;

Result<void> hand_over(const std::wstring& name, const std::vector<std::string>& args) {
    Json list = Json::array();
    for (const auto& a : args) list.push_back(a);
    const std::string message = list.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The running instance may be between taking the lock and serving its pipe: try for a moment.
    DWORD last = ERROR_FILE_NOT_FOUND;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Identification only: whoever serves the pipe may learn who connected but can never act
        // as this (elevated) process. The write is bounded: a squatter that never reads cannot
        // hold a second start.
        const Handle pipe(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.valid()) {
            const Handle written(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
            if (!written.valid()) return last_error();
            OVERLAPPED overlapped{};
            overlapped.hEvent = written.get();
            DWORD put = 0;
            if (!::WriteFile(pipe.get(), message.data(), static_cast<DWORD>(message.size()), &put, &overlapped)) {
                if (::GetLastError() != ERROR_IO_PENDING) return last_error();
                if (::WaitForSingleObject(written.get(), kHandOverWriteMs) != WAIT_OBJECT_0) {
                    ::CancelIoEx(pipe.get(), &overlapped);
                    (void)::GetOverlappedResult(pipe.get(), &overlapped, &put, TRUE);
                    return fail(ErrorKind::Other, "the running launcher did not take the arguments");
                }
                if (!::GetOverlappedResult(pipe.get(), &overlapped, &put, FALSE)) return last_error();
            }
            return {};
        }
        last = ::GetLastError();
        if (last == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(name.c_str(), kReadWaitMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return std::unexpected(os_error(static_cast<int>(last)));
}

}  // namespace

namespace windows {

std::wstring instance_pipe_name(const std::filesystem::path& folder) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : utf8_of(folder)) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    }
    wchar_t hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = L"0123456789abcdef"[hash & 0xF];
    hex[16] = L'\0';
    const auto sid = current_user_sid();
    return std::wstring(L"\\\\.\\pipe\\QuillstoneLauncher-instance-") + (sid ? *sid + L"-" : std::wstring()) + hex;
}

}  // namespace windows

Result<std::filesystem::path> instance_folder(std::string_view app_id) {
    wchar_t* found = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &found);
    std::filesystem::path base = SUCCEEDED(result) ? std::filesystem::path(found) : std::filesystem::path();
    ::CoTaskMemFree(found);
    if (FAILED(result)) return std::unexpected(os_error(static_cast<int>(result)));
    // The user's local folder is the user's own; the instance's files live below it.
    const auto folder = base / path_from_utf8(app_id);
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
    return folder;
}

Result<InstanceClaim> claim_single_instance(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                            SecondStartHandler on_second_start) {
    const std::wstring name = windows::instance_pipe_name(folder);
    // Opened without sharing: while an instance holds it, nobody else can open it, and the system
    // lets go of it when that instance ends, however it ends. The folder and the lock are opened as
    // themselves, never through a reparse point: the folder is the player's to change, and the
    // elevated launcher must not open (and hold) whatever file a link there leads to.
    auto opened_folder = Folder::open(folder);
    if (!opened_folder) return std::unexpected(opened_folder.error());
    windows::RelativeOpen how;
    how.access = GENERIC_READ | GENERIC_WRITE;
    how.share = 0;
    how.disposition = FILE_OPEN_IF;
    how.options = FILE_NON_DIRECTORY_FILE;
    NTSTATUS answered = 0;
    auto opened_lock = windows::open_entry_no_link(windows::native_handle(opened_folder->native()), L"instance.lock", how, &answered);
    if (!opened_lock) {
        if (answered != windows::kStatusSharingViolation) return std::unexpected(opened_lock.error());
        if (auto handed = hand_over(name, args); !handed) return std::unexpected(handed.error());
        return InstanceClaim{};
    }
    Handle lock = std::move(opened_lock->handle);
    Handle pipe(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                   static_cast<DWORD>(kMaxMessage), 0, nullptr));
    if (!pipe.valid()) {
        // The name is held by a program of another user (the instance folder's lock is ours, so
        // it is no instance of this user's): this instance runs without taking later starts'
        // arguments rather than not at all.
        std::cerr << "Single instance: the hand-over pipe is taken (" << last_error().error().message
                  << "); later starts will not reach this one\n";
    }
    Handle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop.valid()) return last_error();
    return InstanceClaim{
        std::make_unique<WindowsInstanceLock>(std::move(lock), std::move(pipe), std::move(stop), std::move(on_second_start))};
}

}  // namespace quill::platform
