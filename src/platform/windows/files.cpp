/*
 * Whole-file operations by path: reading a file, writing a program, renaming over a file and
 * waiting until an old program can be replaced, plus the path rules of Windows. The functions keep
 * no shared state, and handles are closed before each returns. Failures come back as the last
 * system error, except that `read_file` also hands over what it had read.
 */
#include "platform/files.hpp"

#include <windows.h>

#include <algorithm>
#include <thread>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform {
namespace {

using windows::Handle;

// WriteFile may take fewer bytes than offered, so the span shrinks by what was written until it is
// empty. A write of 0 bytes is an error, as the loop would otherwise never end.
Result<void> write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &put, nullptr)) return last_error();
        if (put == 0) return fail(ErrorKind::WriteZero, "failed to write whole buffer");
        bytes = bytes.subspan(put);
    }
    return {};
}

}  // namespace

std::string_view executable_suffix() { return ".exe"; }

char path_separator() { return '\\'; }

Result<FileContents> read_file(const std::filesystem::path& path) {
    // Shared for reading, writing and deletion, so a file another program has open can be read.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid()) return last_error();
    FileContents contents;
    LARGE_INTEGER size{};
    // The size just saves reallocations; the loop below reads to the real end, so a file that
    // grows or reports no size is still read whole.
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) contents.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
            // A failure midway still returns the bytes read so far, with the reason in
            // `stopped_by`. Callers must check it before taking the contents as complete.
            contents.stopped_by = os_error(static_cast<int>(error));
            break;
        }
        if (got == 0) break;
        contents.bytes.insert(contents.bytes.end(), buffer.begin(), buffer.begin() + got);
    }
    return contents;
}

bool is_absolute_local_path(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    // "C:\games" and "c:/games" pass; "C:games" (relative to the drive's current folder), "\games"
    // and "\\server\share" do not.
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    // A colon further on names a stream or a device ("C:\a:b", "C:\x\CON:"), never a folder.
    return drive && path.find(':', 2) == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

Result<void> save_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // Share mode 0 keeps others from opening the file while it is written, and CREATE_ALWAYS
    // empties one already there. A failed write leaves the partial file in place.
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return last_error();
    if (auto written = write_all(file.get(), bytes); !written) return written;
    // Released first so that the destructor does not close it again; closed by hand so that a
    // failure to close is reported.
    if (!::CloseHandle(file.release())) return last_error();
    return {};
}

Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
    return {};
}

bool wait_until_replaceable(const std::filesystem::path& path, WaitBounds bounds) {
    // A running program's file cannot be replaced here, but once its process has ended it can be
    // deleted: delete it, retrying while the old launcher still holds it.
    const auto deadline = std::chrono::steady_clock::now() + bounds.limit;
    for (;;) {
        // True means nothing is left at `path`, so the caller must have the replacement ready
        // elsewhere. The deletion is tried before the clock is read, so even a limit of zero gets
        // one attempt.
        if (::DeleteFileW(path.c_str())) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The last sleep is cut to the time left: with an interval of 100 ms and 30 ms to go it
        // sleeps 30 ms, then tries once more.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(bounds.interval, deadline - now));
    }
}

}  // namespace quill::platform
