#include "platform/windows/nt_files.hpp"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/folder.hpp"
#include "platform/os_error.hpp"

// Not in MinGW's <winternl.h>; ntdll exports it on every Windows version.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc_routine, PVOID apc_context,
                                               PIO_STATUS_BLOCK io, PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS information_class, BOOLEAN single_entry,
                                               PUNICODE_STRING mask, BOOLEAN restart);

namespace quill::platform::windows {
namespace {

constexpr NTSTATUS kStatusNameInvalid = static_cast<NTSTATUS>(0xC0000033L);
// FileDispositionInfoEx, which MinGW's headers name only for later Windows versions than they target.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

NTSTATUS create_relative(HANDLE parent, const std::wstring& name, const RelativeOpen& how, Handle& opened) {
    if (name.size() > 32767) return kStatusNameInvalid;
    UNICODE_STRING text{};
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, how.security);
    IO_STATUS_BLOCK io{};
    HANDLE raw = nullptr;
    const NTSTATUS status = ::NtCreateFile(&raw, how.access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                           how.share, how.disposition,
                                           how.options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (NT_SUCCESS(status)) opened = Handle(raw);
    return status;
}

}  // namespace

EntryKind kind_of_attributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
    return EntryKind::File;
}

EntryKind kind_of_handle(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return EntryKind::Other;
    return kind_of_attributes(info.FileAttributes);
}

std::optional<DWORD> listed_attributes(HANDLE parent, const std::filesystem::path& name) {
    const std::wstring& text = name.native();
    // The name is a pattern to the listing: one holding a wildcard (no file's name can) would match others.
    if (text.empty() || text.find_first_of(L"*?<>\"") != std::wstring::npos) return std::nullopt;
    // A handle's first listing fixes its pattern, so every look-up takes a fresh handle of the folder
    // (an empty name relative to it opens the folder itself).
    Handle again;
    RelativeOpen how;
    how.access = FILE_LIST_DIRECTORY;
    how.options = FILE_DIRECTORY_FILE;
    if (!NT_SUCCESS(create_relative(parent, std::wstring(), how, again))) return std::nullopt;
    // Room for a name of 255 characters, the longest a file system here allows; a longer one would
    // not fit and reads as not listed.
    alignas(8) std::byte buffer[sizeof(FILE_FULL_DIR_INFO) + 2 * 256];
    UNICODE_STRING pattern{};
    pattern.Buffer = const_cast<PWSTR>(text.c_str());
    pattern.Length = pattern.MaximumLength = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtQueryDirectoryFile(again.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                                 FileFullDirectoryInformation, TRUE, &pattern, TRUE);
    if (!NT_SUCCESS(status)) return std::nullopt;
    return reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer)->FileAttributes;
}

Result<OpenedEntry> open_entry(HANDLE parent, const std::filesystem::path& name, const RelativeOpen& how, NTSTATUS* answered) {
    Handle handle;
    const NTSTATUS status = create_relative(parent, name.native(), how, handle);
    if (answered != nullptr) *answered = status;
    const auto listed = listed_attributes(parent, name);
    const bool listed_as_link = listed && (*listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!NT_SUCCESS(status)) {
        if (listed_as_link) return std::unexpected(link_refused());
        return std::unexpected(nt_error(status));
    }
    const EntryKind kind = kind_of_handle(handle.get());
    if (listed_as_link && kind != EntryKind::Link) return std::unexpected(link_refused());  // followed after all
    return OpenedEntry{std::move(handle), kind};
}

Result<OpenedEntry> open_entry_no_link(HANDLE parent, const std::filesystem::path& name, const RelativeOpen& how,
                                       NTSTATUS* answered) {
    auto opened = open_entry(parent, name, how, answered);
    if (opened && opened->kind == EntryKind::Link) return std::unexpected(link_refused());
    return opened;
}

Result<void> delete_by_handle(HANDLE handle) {
    FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
    if (::SetFileInformationByHandle(handle, kDispositionInfoEx, &posix, sizeof posix)) return {};
    // Older systems, other file systems and Wine do not know the extended form.
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
        error != ERROR_CALL_NOT_IMPLEMENTED) {
        return std::unexpected(os_error(static_cast<int>(error)));
    }
    FILE_DISPOSITION_INFO classic{TRUE};
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &classic, sizeof classic)) return last_error();
    return {};
}

NTSTATUS rename_by_handle(HANDLE handle, HANDLE folder, const std::filesystem::path& name, bool replace) {
    const std::wstring& text = name.native();
    const std::size_t name_bytes = text.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO has the layout of the native FILE_RENAME_INFORMATION. (The Win32 call would
    // make the name absolute first, which a name relative to a folder handle must not be.)
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder;
    info->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(info->FileName, text.data(), name_bytes);
    IO_STATUS_BLOCK io{};
    return ::NtSetInformationFile(handle, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
}

Error nt_error(NTSTATUS status) { return os_error(static_cast<int>(::RtlNtStatusToDosError(status))); }

}  // namespace quill::platform::windows
