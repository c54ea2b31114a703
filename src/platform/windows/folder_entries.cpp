#include "platform/folder_entries.hpp"

#include <windows.h>

#include <memory>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform {
namespace {

// A reparse point is a link whatever else it is: a junction and a directory symbolic link carry
// the folder bit too, and following them is what must never happen.
EntryKind kind_of_attributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
    return EntryKind::File;
}

struct FindClose {
    void operator()(HANDLE find) const { ::FindClose(find); }
};

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    return kind_of_attributes(attributes);
}

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
    // Listing a junction would list the folder it points to.
    if (entry_kind(folder) != EntryKind::Folder) return fail(ErrorKind::InvalidInput, "not a folder");
    std::wstring pattern = folder.wstring();
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE raw = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                          FIND_FIRST_EX_LARGE_FETCH);
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
        return std::unexpected(os_error(static_cast<int>(error)));
    }
    const std::unique_ptr<void, FindClose> find(raw);
    std::vector<FolderEntry> entries;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries.push_back({std::filesystem::path(std::wstring(name)), kind_of_attributes(found.dwFileAttributes)});
    } while (::FindNextFileW(raw, &found));
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) return std::unexpected(os_error(static_cast<int>(error)));
    return entries;
}

Result<void> remove_entry(const std::filesystem::path& path, EntryKind kind) {
    if (kind == EntryKind::Folder) {
        if (!::RemoveDirectoryW(path.c_str())) return last_error();
        return {};
    }
    if (kind == EntryKind::Link) {
        // A folder link (junction, directory symbolic link) goes with RemoveDirectoryW, which
        // removes the link and never the folder it points to; a file link with DeleteFileW.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            ::RemoveDirectoryW(path.c_str())) {
            return {};
        }
    }
    if (!::DeleteFileW(path.c_str())) return last_error();
    return {};
}

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

bool link_lands_inside(const std::filesystem::path&, const std::filesystem::path&) { return false; }

Result<void> flush_file(const std::filesystem::path& path) {
    const HANDLE raw = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return last_error();
    const windows::Handle file(raw);
    if (!::FlushFileBuffers(raw)) return last_error();
    return {};
}

}  // namespace quill::platform
