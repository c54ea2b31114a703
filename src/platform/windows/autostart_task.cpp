#include "platform/windows/autostart_task.hpp"

#include <windows.h>

#include <sddl.h>

#include <vector>

#include "platform/os_error.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform::windows {

Result<std::wstring> current_user_sid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::unexpected(os_error(last_os_error_code()));
    const windows::Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return std::unexpected(os_error(last_os_error_code()));
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return std::unexpected(os_error(last_os_error_code()));
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

std::wstring autostart_task_name(std::wstring_view user_sid) {
    return L"QuillstoneLauncher " + std::wstring(user_sid);
}

std::wstring autostart_task_security(std::wstring_view user_sid) {
    // FA: all access; FR: read (FX would be running it on demand, FW changing it).
    return L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;OW)(A;;FR;;;" + std::wstring(user_sid) + L")";
}

std::wstring xml_escaped(std::wstring_view text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
            case L'&': escaped += L"&amp;"; break;
            case L'<': escaped += L"&lt;"; break;
            case L'>': escaped += L"&gt;"; break;
            case L'"': escaped += L"&quot;"; break;
            case L'\'': escaped += L"&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::wstring autostart_task_xml(std::wstring_view user_sid, std::wstring_view program) {
    const std::wstring user = xml_escaped(user_sid);
    // Quoted: a path with spaces (under Program Files) is one program, not a program and its
    // arguments. A Windows path cannot hold a quote itself.
    const std::wstring command = L"\"" + std::wstring(program) + L"\"";
    // The launcher's own folder, as when it is started from its shortcut.
    const std::size_t slash = program.find_last_of(L"\\/");
    std::wstring folder(slash == std::wstring_view::npos ? std::wstring_view() : program.substr(0, slash));
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
           L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
           L"  <RegistrationInfo><Description>Starts the Quillstone launcher at sign-in.</Description></RegistrationInfo>\n"
           L"  <Triggers><LogonTrigger><Enabled>true</Enabled><UserId>" + user + L"</UserId></LogonTrigger></Triggers>\n"
           L"  <Principals><Principal id=\"Author\"><UserId>" + user +
           L"</UserId><LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel></Principal></Principals>\n"
           L"  <Settings><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
           L"<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
           L"<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>"
           // 4: the normal priority class. The scheduler's default (7) is below normal, and the
           // game, started by the launcher, would inherit it.
           L"<ExecutionTimeLimit>PT0S</ExecutionTimeLimit><Priority>4</Priority><Enabled>true</Enabled></Settings>\n"
           L"  <Actions Context=\"Author\"><Exec><Command>" + xml_escaped(command) + L"</Command>" +
           (folder.empty() ? std::wstring() : L"<WorkingDirectory>" + xml_escaped(folder) + L"</WorkingDirectory>") +
           L"</Exec></Actions>\n"
           L"</Task>\n";
}

}  // namespace quill::platform::windows
