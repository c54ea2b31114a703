#pragma once
// Facts about files a test asks the system for directly: who may open a file, and the system's own
// texts for common failures.

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>

#include <cerrno>
#endif

#include "platform/os_error.hpp"

namespace quill::test {

#ifdef _WIN32
namespace detail {

// The file's access list in the system's text form ("D:P(A;;FA;;;S-1-5-...)"), empty when unread.
inline std::wstring access_list_text(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                                &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    std::wstring result;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                               &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

inline std::wstring current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string user(size, '\0');
    std::wstring result;
    wchar_t* text = nullptr;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        result = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return result;
}

}  // namespace detail
#endif

// Whether the tests check owner_only: not in the Windows build, since Wine keeps no access list that
// a program sets: it answers with one made from the file's Unix mode (the user and SYSTEM, not
// protected), so the store's owner-only list can only be checked on Windows itself.
#ifdef _WIN32
inline constexpr bool kOwnerOnlyChecked = false;
#else
inline constexpr bool kOwnerOnlyChecked = true;
#endif

// Whether only the current user may open the file: mode 0600 here; on Windows a protected access
// list with one entry, full access for the current user.
inline bool owner_only(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring sid = detail::current_user_sid();
    return !sid.empty() && detail::access_list_text(path) == L"D:P(A;;FA;;;" + sid + L")";
#else
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 07777) == 0600;
#endif
}

// Lets everybody read the file (mode 0644 here; an entry for Everyone on Windows); false when the
// system refused.
inline bool open_to_everybody(const std::filesystem::path& path) {
#ifdef _WIN32
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    const bool done = ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) &&
                      ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, list, nullptr) == ERROR_SUCCESS;
    ::LocalFree(descriptor);
    return done;
#else
    return ::chmod(path.c_str(), 0644) == 0;
#endif
}

// The system's texts (as the platform layer words them) for opening a file that is not there, and
// for opening or replacing a folder as if it were a file.
inline std::string missing_file_text() {
#ifdef _WIN32
    return platform::os_error_text(ERROR_FILE_NOT_FOUND);
#else
    return platform::os_error_text(ENOENT);
#endif
}

inline std::string folder_as_file_text() {
#ifdef _WIN32
    return platform::os_error_text(ERROR_ACCESS_DENIED);
#else
    return platform::os_error_text(EISDIR);
#endif
}

// The system's text for making a file where something of that name stands already.
inline std::string already_there_text() {
#ifdef _WIN32
    return platform::os_error_text(ERROR_ALREADY_EXISTS);
#else
    return platform::os_error_text(EEXIST);
#endif
}

}  // namespace quill::test
