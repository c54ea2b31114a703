/*
 * Works on folders and their entries through open handles, naming entries relative to the folder's
 * handle, so renaming the folder's path does not redirect later steps. A `Folder` comes from a
 * path or from another `Folder`, and hands out `FileReader` and `TemporaryFile` objects that own
 * handles of their own. A new file is created under a temporary name, written, optionally flushed
 * and given the original's time, then renamed by `place_as`; if it is never placed, its destructor
 * deletes it. Links are refused or reported, except where `open_resolved` follows one and `remove`
 * or `place_as` is told to accept one.
 */
#include "platform/folder.hpp"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/nt_files.hpp"

namespace quill::platform {
namespace {

using windows::Handle;
using windows::native_handle;
using windows::RelativeOpen;

constexpr std::intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE's value
// Listing needs FILE_LIST_DIRECTORY and the kind checks need FILE_READ_ATTRIBUTES. No write or
// delete right is asked for, so a folder the user may merely read can still be opened.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Gives up ownership: whoever stores the returned number must close it.
std::intptr_t held(Handle handle) { return reinterpret_cast<std::intptr_t>(handle.release()); }

struct LocalFreeDeleter {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// A security descriptor that lets the current user, and nobody else, at the file (no inherited
// entries), so the store is as private as a 0600 file.
Result<std::unique_ptr<void, LocalFreeDeleter>> owner_only_descriptor() {
    HANDLE raw_token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return last_error();
    const Handle token(raw_token);
    // The first call has no buffer and fails by design; it reports the size needed, which depends
    // on the length of the SID. A size still at 0 means the query itself failed.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) return last_error();
    wchar_t* sid_text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid_text)) return last_error();
    // Frees the SID text on the early return below as well.
    const std::unique_ptr<void, LocalFreeDeleter> sid_owner(sid_text);
    const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;") + sid_text + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return last_error();
    }
    return std::unique_ptr<void, LocalFreeDeleter>(descriptor);
}

// A folder opened by its path: the folder itself, or, when `follow`, what a link there leads to.
Result<Handle> open_folder_by_path(const std::filesystem::path& path, bool follow) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that it can be recognized and refused.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle folder(::CreateFileW(path.c_str(), kFolderAccess | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr));
    if (!folder.valid()) return last_error();
    const EntryKind kind = windows::kind_of_handle(folder.get());
    if (!follow) {
        // The attributes by path show a folder link where the handle may not (Wine follows links
        // whatever it is asked).
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (kind == EntryKind::Link ||
            (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
            return std::unexpected(link_refused());
        }
    }
    // Checked after the link test, so a link is reported as a link and not as "not a folder".
    if (kind != EntryKind::Folder) return fail(ErrorKind::InvalidInput, "not a folder");
    return folder;
}

}  // namespace

EntryKind entry_kind(const std::filesystem::path& path) {
    // The attributes are those of the entry itself, not of a link's target. Any failure to read
    // them gives Missing, a denied access included.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
    return windows::kind_of_attributes(attributes);
}

Result<Folder> Folder::open(const std::filesystem::path& path) {
    auto opened = open_folder_by_path(path, false);
    if (!opened) return std::unexpected(opened.error());
    return Folder(held(std::move(*opened)));
}

// For a path whose links the user may have set up on purpose: a link to a folder is followed once,
// here, and the handle then stays with the folder it led to.
Result<Folder> Folder::open_resolved(const std::filesystem::path& path) {
    auto opened = open_folder_by_path(path, true);
    if (!opened) return std::unexpected(opened.error());
    return Folder(held(std::move(*opened)));
}

Folder::Folder(Folder&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    // Assigning a folder to itself must not close the handle it goes on using.
    if (this != &other) {
        if (handle_ != kNoHandle) ::CloseHandle(native_handle(handle_));
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

Folder::~Folder() {
    if (handle_ != kNoHandle) ::CloseHandle(native_handle(handle_));
}

Result<Folder> Folder::open_folder(const std::filesystem::path& name) const {
    RelativeOpen how;
    how.access = kFolderAccess;
    auto opened = windows::open_entry_no_link(native_handle(handle_), name, how);
    if (!opened) return std::unexpected(opened.error());
    // The open does not ask for a folder, so a file of that name can open too and is turned away
    // here.
    if (opened->kind != EntryKind::Folder) return fail(ErrorKind::InvalidInput, "not a folder");
    return Folder(held(std::move(opened->handle)));
}

Result<Folder> Folder::make_folder(const std::filesystem::path& name) const {
    RelativeOpen how;
    how.access = kFolderAccess;
    // Opens the folder if it is there and creates it if not, so making an existing folder
    // succeeds. FILE_DIRECTORY_FILE makes the new entry a folder rather than a file.
    how.disposition = FILE_OPEN_IF;
    how.options = FILE_DIRECTORY_FILE;
    auto opened = windows::open_entry_no_link(native_handle(handle_), name, how);
    if (!opened) return std::unexpected(opened.error());
    if (opened->kind != EntryKind::Folder) return fail(ErrorKind::InvalidInput, "not a folder");
    return Folder(held(std::move(opened->handle)));
}

Result<std::vector<FolderEntry>> Folder::list() const {
    std::vector<FolderEntry> entries;
    std::vector<std::uint8_t> buffer(64 * 1024);
    // The handle remembers how far it was listed. The first call restarts it, so a second `list`
    // on the same folder begins at the first entry again; later calls go on from there.
    for (auto how = FileIdBothDirectoryRestartInfo;; how = FileIdBothDirectoryInfo) {
        if (!::GetFileInformationByHandleEx(native_handle(handle_), how, buffer.data(), static_cast<DWORD>(buffer.size()))) {
            if (::GetLastError() == ERROR_NO_MORE_FILES) break;
            return last_error();
        }
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            // The length is in bytes and the name has no terminator: 10 bytes are 5 characters.
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                entries.push_back({std::filesystem::path(std::wstring(name)), windows::kind_of_attributes(entry->FileAttributes)});
            }
            if (entry->NextEntryOffset == 0) break;
            // The offset counts from the current entry, not from the start of the buffer, and is 0
            // at the last one.
            at += entry->NextEntryOffset;
        }
    }
    return entries;
}

EntryKind Folder::kind_of(const std::filesystem::path& name) const {
    const auto attributes = windows::listed_attributes(native_handle(handle_), name);
    return attributes ? windows::kind_of_attributes(*attributes) : EntryKind::Missing;
}

// `kind` is what the caller saw when listing. The entry is opened first and its kind compared on
// the handle, so the check and the deletion concern the same object: something listed as a file
// that is now a folder stays.
Result<void> Folder::remove(const std::filesystem::path& name, EntryKind kind) const {
    RelativeOpen how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    auto opened = windows::open_entry(native_handle(handle_), name, how);
    if (!opened) return std::unexpected(opened.error());
    if (opened->kind != kind) {
        if (opened->kind == EntryKind::Link) return std::unexpected(link_refused());
        return fail(ErrorKind::InvalidData, "changed since it was listed");
    }
    // Opened as itself: a link goes, never what it points to.
    return windows::delete_by_handle(opened->handle.get());
}

// Moves by renaming, replacing a file already at `to_name`. The kind is checked on the same handle
// that is renamed, so an entry swapped since the listing gives Failed, or Link if it became one.
FileMove Folder::move(const std::filesystem::path& name, EntryKind kind, const Folder& to,
                      const std::filesystem::path& to_name) const {
    if (kind == EntryKind::Link) return FileMove::Link;
    RelativeOpen how;
    how.access = DELETE | FILE_READ_ATTRIBUTES;
    auto opened = windows::open_entry(native_handle(handle_), name, how);
    if (!opened) return opened.error().kind == ErrorKind::Link ? FileMove::Link : FileMove::Failed;
    if (opened->kind == EntryKind::Link) return FileMove::Link;
    if (opened->kind != kind) return FileMove::Failed;
    const NTSTATUS status = windows::rename_by_handle(opened->handle.get(), native_handle(to.handle_), to_name, true);
    if (NT_SUCCESS(status)) return FileMove::Moved;
    // Kept apart from other failures because a rename cannot cross volumes: the caller can tell
    // that copying is the way left.
    return status == windows::kStatusNotSameDevice ? FileMove::OtherFileSystem : FileMove::Failed;
}

Result<FileReader> Folder::open_file(const std::filesystem::path& name) const {
    // Shared with writers and deleters, as another program may hold a game file open.
    RelativeOpen how;
    how.access = FILE_READ_DATA | FILE_READ_ATTRIBUTES;
    how.options = FILE_SEQUENTIAL_ONLY;
    auto opened = windows::open_entry_no_link(native_handle(handle_), name, how);
    if (!opened) return std::unexpected(opened.error());
    // Taken before the handle moves into the reader, which owns it from then on; this copy is just
    // for the queries below.
    const HANDLE file = opened->handle.get();
    FileReader reader(held(std::move(opened->handle)), false, 0);
    BY_HANDLE_FILE_INFORMATION info{};
    // Anything but a plain file on a disk still gives a reader, with `regular_` false and size 0,
    // so callers must look at `regular_` before relying on the size.
    if (opened->kind == EntryKind::File && ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info)) {
        reader.regular_ = true;
        // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
        reader.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    return reader;
}

Result<TemporaryFile> Folder::create_file(const std::filesystem::path& name, NewFile how) const {
    // Declared out here because `create.security` is a bare pointer into it and must stay valid
    // until the file has been opened. Left empty, it passes null, which means the default
    // permissions.
    std::unique_ptr<void, LocalFreeDeleter> descriptor;
    if (how.owner_only) {
        auto made = owner_only_descriptor();
        if (!made) return std::unexpected(made.error());
        descriptor = std::move(*made);
    }
    RelativeOpen create;
    // DELETE is asked for now because both the rename in `place_as` and the cleanup in the
    // destructor go through this handle.
    create.access = GENERIC_READ | GENERIC_WRITE | DELETE;
    // Without FILE_SHARE_WRITE, no other program can open the file for writing while it is being
    // filled.
    create.share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    create.disposition = FILE_CREATE;  // fails on anything there, a link included
    create.options = FILE_NON_DIRECTORY_FILE | (how.write_through ? FILE_WRITE_THROUGH : 0);
    create.security = descriptor.get();
    auto opened = windows::open_entry_no_link(native_handle(handle_), name, create);
    if (!opened) return std::unexpected(opened.error());
    HANDLE folder = nullptr;
    // The file gets its own handle to the folder, so it can still be placed after this `Folder`
    // has been closed.
    if (!::DuplicateHandle(::GetCurrentProcess(), native_handle(handle_), ::GetCurrentProcess(), &folder, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        // Saved before the cleanup, whose own calls may overwrite the last error. The new file is
        // deleted here since no TemporaryFile exists yet to do it.
        const auto error = last_error();
        (void)windows::delete_by_handle(opened->handle.get());
        return error;
    }
    return TemporaryFile(held(std::move(opened->handle)), reinterpret_cast<std::intptr_t>(folder), name);
}

// Compares volume serial number and file index, so two different paths to one folder count as the
// same. If either folder cannot be queried the answer is false.
bool Folder::is_same(const Folder& other) const {
    BY_HANDLE_FILE_INFORMATION mine{}, theirs{};
    return ::GetFileInformationByHandle(native_handle(handle_), &mine) && ::GetFileInformationByHandle(native_handle(other.handle_), &theirs) &&
           mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber && mine.nFileIndexHigh == theirs.nFileIndexHigh &&
           mine.nFileIndexLow == theirs.nFileIndexLow;
}

Result<void> Folder::flush() const {
    // A rename through a handle opened for writing through (NewFile::write_through) is on the disk
    // when it returns; a folder handle cannot be flushed without write access to the folder.
    return {};
}

Result<std::string> Folder::read_link(const std::filesystem::path&) const {
    return fail(ErrorKind::Unavailable, "links are not copied on this system");
}

Result<void> Folder::make_link(const std::filesystem::path&, const std::string&) const {
    return fail(ErrorKind::Unavailable, "links are not copied on this system");
}

// The source is left without handles, so its destructor neither deletes nor closes the file that
// now belongs here.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::exchange(other.file_, kNoHandle)),
      folder_(std::exchange(other.folder_, kNoHandle)),
      name_(std::move(other.name_)),
      size_(other.size_),
      placed_(other.placed_) {}

TemporaryFile::~TemporaryFile() {
    if (file_ != kNoHandle) {
        // Deletion works through the handle, so it must come before the handle is closed. A
        // failure is dropped, as a destructor has no way to report it.
        if (!placed_) (void)windows::delete_by_handle(native_handle(file_));
        ::CloseHandle(native_handle(file_));
    }
    if (folder_ != kNoHandle) ::CloseHandle(native_handle(folder_));
}

// Appends at `size_`, whatever `read_at` did in between: the position travels with the write
// instead of coming from the handle's file pointer, which reads move. `size_` grows by what was
// really written, so it stays right even when a later chunk fails.
Result<void> TemporaryFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        OVERLAPPED at{};
        // The 64-bit position is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(size_);
        at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
        DWORD put = 0;
        if (!::WriteFile(native_handle(file_), bytes.data(), chunk, &put, &at)) return last_error();
        if (put == 0) return fail(ErrorKind::WriteZero, "failed to write whole buffer");
        size_ += put;
        bytes = bytes.subspan(put);
    }
    return {};
}

// Reads what has been written so far, without disturbing the next `write`. With 150 bytes in the
// file, offset 100 and room for 80, it returns 50; an offset at or past the end returns 0.
Result<std::size_t> TemporaryFile::read_at(std::uint64_t offset, std::span<std::uint8_t> into) const {
    std::size_t filled = 0;
    while (filled < into.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(into.size() - filled, 1u << 30));
        const std::uint64_t from = offset + filled;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        if (!::ReadFile(native_handle(file_), into.data() + filled, want, &got, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return last_error();
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

// `place_as` does not flush, so a caller that needs the contents on the disk before the file takes
// its final name calls this first.
Result<void> TemporaryFile::flush() {
    if (!::FlushFileBuffers(native_handle(file_))) return last_error();
    return {};
}

Result<void> TemporaryFile::take_times_of(const FileReader& original) {
    FILETIME written{};
    // The last write time alone is carried over; the null pointers here and below leave creation
    // and access times as they are.
    if (!::GetFileTime(native_handle(original.handle_), nullptr, nullptr, &written)) return last_error();
    if (!::SetFileTime(native_handle(file_), nullptr, nullptr, &written)) return last_error();
    return {};
}

Result<void> TemporaryFile::place_as(const std::filesystem::path& name, LinkThere link_there) {
    if (link_there == LinkThere::Refuse) {
        const auto attributes = windows::listed_attributes(native_handle(folder_), name);
        // If nothing of that name is listed, there is no link to refuse and the rename goes ahead.
        if (attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::unexpected(link_refused());
    }
    // Replaces a file already there in one rename, so the name is not empty in between and the old
    // contents stay until this succeeds.
    const NTSTATUS status = windows::rename_by_handle(native_handle(file_), native_handle(folder_), name, true);
    if (!NT_SUCCESS(status)) return std::unexpected(windows::nt_error(status));
    // Set after success alone: a failed placing leaves the file under its temporary name, to be
    // tried again or deleted by the destructor.
    placed_ = true;
    name_ = name;
    return {};
}

}  // namespace quill::platform
