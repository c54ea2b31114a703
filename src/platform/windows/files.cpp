#include "platform/files.hpp"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform {
namespace {

using windows::Handle;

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

struct LocalFreeDeleter {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// A security descriptor that lets the current user, and nobody else, at the file (no inherited
// entries), so the store is as private as a 0600 file.
Result<std::unique_ptr<void, LocalFreeDeleter>> owner_only_descriptor() {
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return last_error();
    const Handle token(raw_token);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return last_error();
    wchar_t* sid_text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) return last_error();
    const std::unique_ptr<void, LocalFreeDeleter> sid_owner(sid_text);
    const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;") + sid_text + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return last_error();
    }
    return std::unique_ptr<void, LocalFreeDeleter>(descriptor);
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
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) contents.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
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
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    // A colon further on names a stream or a device ("C:\a:b", "C:\x\CON:"), never a folder.
    return drive && path.find(':', 2) == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

Result<void> save_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return last_error();
    if (auto written = write_all(file.get(), bytes); !written) return written;
    if (!::CloseHandle(file.release())) return last_error();
    return {};
}

Result<void> replace_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                     Flush flush, std::optional<Error>*) {
    std::filesystem::path temporary = path;
    temporary += L".tmp";
    auto descriptor = owner_only_descriptor();
    if (!descriptor) return std::unexpected(descriptor.error());
    // A leftover from an earlier crash (or a link planted there) goes first, so the new file is
    // made afresh with its private descriptor.
    if (!::DeleteFileW(temporary.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor->get(), FALSE};
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return last_error();
    auto failed = [&](int code) {
        file.reset();
        ::DeleteFileW(temporary.c_str());
        return std::unexpected(os_error(code));
    };
    if (auto written = write_all(file.get(), bytes); !written) return failed(last_os_error_code());
    if (flush == Flush::Yes && !::FlushFileBuffers(file.get())) return failed(last_os_error_code());
    if (!::CloseHandle(file.release())) return failed(last_os_error_code());
    // With write-through the call returns once the rename is on the disk.
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (flush == Flush::Yes ? MOVEFILE_WRITE_THROUGH : 0);
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), how)) return failed(last_os_error_code());
    return {};
}

Result<void> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
    return {};
}

FileMove move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A reparse point (junction, symbolic link) is not moved: a rename of one is not to be trusted
    // everywhere (Wine renames the folder a Unix link points to), so it stays, with its folder.
    const DWORD attributes = ::GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileMove::Failed;
    // Without MOVEFILE_COPY_ALLOWED a move never turns into a copy.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return FileMove::Moved;
    return ::GetLastError() == ERROR_NOT_SAME_DEVICE ? FileMove::OtherFileSystem : FileMove::Failed;
}

bool wait_until_replaceable(const std::filesystem::path& path, WaitBounds bounds) {
    // A running program's file cannot be replaced here, but once its process has ended it can be
    // deleted: delete it, retrying while the old launcher still holds it.
    const auto deadline = std::chrono::steady_clock::now() + bounds.limit;
    for (;;) {
        if (::DeleteFileW(path.c_str())) return true;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(bounds.interval, deadline - now));
    }
}

}  // namespace quill::platform
