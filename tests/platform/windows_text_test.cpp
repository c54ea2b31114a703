// The Windows platform layer's text rules: UTF-8 <-> UTF-16, registry string values, command
// lines and the system's error texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

#include <filesystem>
#include <memory>

#include "platform/disk.hpp"
#include "platform/os_error.hpp"
#include "platform/windows/autostart_task.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/registry_text.hpp"
#include "platform/windows/wide.hpp"

using namespace quill::platform;
using namespace quill::platform::windows;

namespace {

TEST(WindowsText, Utf8AndUtf16Convert) {
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const std::vector<Case> both_ways{
        {"", L""},
        {"C:\\Games\\Игра", L"C:\\Games\\\u0418\u0433\u0440\u0430"},
        {"\xF0\x9F\x8E\xAE x", L"\xD83C\xDFAE x"},  // outside the BMP: a surrogate pair
        {"\xEF\xBF\xBD", L"\xFFFD"},
    };
    for (const auto& c : both_ways) {
        EXPECT_EQ(to_wide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(from_wide(c.utf16), c.utf8) << c.utf8;
    }
    // Unpaired surrogates (lone high, lone low, high at the end) each become U+FFFD.
    EXPECT_EQ(from_wide(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(from_wide(std::wstring{wchar_t(0xDC00), L'b'}), "\xEF\xBF\xBD" "b");
    EXPECT_EQ(from_wide(std::wstring{L'a', wchar_t(0xDBFF)}), "a\xEF\xBF\xBD");
    // Invalid UTF-8 (a stray continuation byte, a cut sequence, an encoded surrogate, an overlong form).
    EXPECT_EQ(to_wide("a\x80" "b"), L"a\xFFFD" L"b");
    EXPECT_EQ(to_wide("a\xD0"), L"a\xFFFD");
    EXPECT_EQ(to_wide("\xED\xA0\x80"), L"\xFFFD\xFFFD\xFFFD");
    EXPECT_EQ(to_wide("\xC0\xAF"), L"\xFFFD\xFFFD");
}

std::vector<std::uint8_t> utf16_bytes(std::wstring_view text) {
    std::vector<std::uint8_t> bytes;
    for (const wchar_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
    }
    return bytes;
}

TEST(WindowsText, RegistryStringValues) {
    struct Case {
        DWORD type;
        std::wstring data;
        std::optional<std::string> text;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases{
        {REG_SZ, L"1f2e-3d\0\0"s, "1f2e-3d"},                         // trailing NULs removed
        {REG_SZ, L"a\0b"s, "a\0b"s},                                   // an inner NUL of a plain string stays
        {REG_EXPAND_SZ, L"%SystemRoot%\\x\0"s, "%SystemRoot%\\x"},     // not expanded
        {REG_MULTI_SZ, L"one\0two\0\0"s, "one\ntwo"},                  // inner NULs become line feeds
        {REG_SZ, std::wstring{L'a', wchar_t(0xD800), L'\0'}, "a\xEF\xBF\xBD"},
        {REG_SZ, L"\u0418"s, "\xD0\x98"},
        {REG_DWORD, L"ab"s, std::nullopt},
        {REG_BINARY, L"ab"s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry_string_text(c.type, utf16_bytes(c.data)), c.text) << c.type << " " << from_wide(c.data);
    }
    // A last odd byte is no whole unit.
    const std::vector<std::uint8_t> odd{'x', 0, 'y'};
    EXPECT_EQ(registry_string_text(REG_SZ, odd), "x");
}

// What CommandLineToArgvW (the rule programs read their arguments by) makes of a command line.
std::vector<std::wstring> split(const std::wstring& line) {
    int count = 0;
    LPWSTR* parts = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> args(parts, parts + count);
    ::LocalFree(parts);
    return args;
}

TEST(WindowsCommandLine, ArgumentsSurviveTheRoundTrip) {
    const std::vector<std::wstring> args{L"--update", L"C:\\Program Files\\Quill\\QuillstoneLauncher.exe", L"",
                                         L"say \"hi\"", L"C:\\trailing\\", L"C:\\with space\\", L"a\\\\\"b", L"\u0418\u0433\u0440\u0430"};
    const auto line = command_line(L"C:\\x\\prog.exe", args);
    const auto back = split(line);
    ASSERT_EQ(back.size(), args.size() + 1) << from_wide(line);
    EXPECT_EQ(back[0], L"C:\\x\\prog.exe");
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(back[i + 1], args[i]) << from_wide(line);
    EXPECT_EQ(quote_argument(L"plain"), L"plain");
}

TEST(WindowsCommandLine, LinkForCmdStartEscapesEveryCommandCharacter) {
    struct Case {
        std::wstring link;
        std::wstring escaped;
    };
    const std::vector<Case> cases{
        {L"https://example.org/a?b=1&c=2", L"https://example.org/a?b=1^&c=2"},
        {L"https://x/^|<>()", L"https://x/^^^|^<^>^(^)"},
        {L"https://x/%PATH%/%20", L"https://x/%^PATH%^/%20"},
        {L"https://x/100%", L"https://x/100%"},
        {L"https://x/\"&calc", L"https://x/^\"^&calc"},
        // A percent sign before a character with a caret of its own takes none: "%^^&" would
        // leave the "&" bare and run a second command, "%^^>" would create a file.
        {L"https://x/%&echo,SECOND%", L"https://x/%^&echo,SECOND%"},
        {L"https://x/%>made.txt%", L"https://x/%^>made.txt%"},
        {L"https://x/%%|a", L"https://x/%^%^|a"},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd_start_link(c.link), c.escaped) << from_wide(c.link);
}

// Runs `line` with cmd.exe and answers what it wrote on its standard output.
std::string run_cmd(const std::wstring& line) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_TRUE(::CreatePipe(&read_end, &write_end, &inherit, 0));
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION started{};
    std::wstring mutable_line = line;
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmd = std::wstring(system, length) + L"\\cmd.exe";
    const BOOL ok = ::CreateProcessW(cmd.c_str(), mutable_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                     nullptr, &startup, &started);
    ::CloseHandle(write_end);
    std::string out;
    if (ok) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
        ::WaitForSingleObject(started.hProcess, INFINITE);
        ::CloseHandle(started.hProcess);
        ::CloseHandle(started.hThread);
    }
    ::CloseHandle(read_end);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The escaped link goes through the command interpreter's parsing as one literal text: with
// "echo" in the place of "start", what the interpreter hands on is printed back, and no second
// command runs. Under Wine this is Wine's own cmd, which reads carets before it expands %NAME%
// (Windows's cmd expands first), so a link naming a variable that is set is checked only as text
// above; names that are not set and every other special character are checked here.
TEST(WindowsCommandLine, CmdHandsTheEscapedLinkOnUnchanged) {
    const std::vector<std::string> links{
        "https://example.org/a?b=1&c=2",
        "https://x/p^q|r<s>t(u)",
        "https://x/%20a%2Fb%QUILL_NOT_SET%/100%",
        "https://x/&echo SECOND",
        "https://x/%&echo,SECOND%",
        "https://x/%>quill-made.txt%",
    };
    for (const auto& link : links) {
        EXPECT_EQ(run_cmd(L"cmd /C echo " + cmd_start_link(to_wide(link))), link);
    }
}

TEST(WindowsErrors, SystemTextWithCode) {
    const std::string text = os_error_text(ERROR_FILE_NOT_FOUND);
    const std::string suffix = " (os error 2)";
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    // The message table's line end is not part of the description.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(os_error_text(ERROR_ACCESS_DENIED), os_error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(os_error_text(ERROR_BAD_FILE_TYPE).substr(os_error_text(ERROR_BAD_FILE_TYPE).size() - 15), " (os error 222)");
}

TEST(WindowsDisk, VolumeNameRule) {
    EXPECT_EQ(drive_volume_name("C:\\Games\\x"), "C:");
    EXPECT_EQ(drive_volume_name("d:"), "d:");
    EXPECT_EQ(drive_volume_name("games\\x"), "");
    EXPECT_EQ(drive_volume_name("\\\\server\\share\\x"), "");
    EXPECT_EQ(drive_volume_name("C"), "");
}

// A program path is XML text in the task's definition: every markup character is escaped, so a
// folder named with them still names the program and adds nothing to the definition.
TEST(WindowsAutostartTask, DefinitionNamesTheProgramAndTheUser) {
    EXPECT_EQ(xml_escaped(L"C:\\A&B <x> \"q\" 'y'\\Л.exe"), L"C:\\A&amp;B &lt;x&gt; &quot;q&quot; &apos;y&apos;\\Л.exe");
    const std::wstring xml = autostart_task_xml(L"S-1-5-21-7", L"C:\\Games & Co\\</Command><Arguments>x</Arguments>.exe");
    EXPECT_NE(xml.find(L"<Command>&quot;C:\\Games &amp; Co\\&lt;/Command&gt;&lt;Arguments&gt;x&lt;/Arguments&gt;.exe&quot;"
                       L"</Command>"),
              std::wstring::npos);
    // A path with spaces is quoted (one program, not a program and arguments), and the program's
    // folder is the working folder.
    EXPECT_NE(autostart_task_xml(L"S-1-5-21-7", L"C:\\Program Files\\Quillstone\\QuillstoneLauncher.exe")
                  .find(L"<Exec><Command>&quot;C:\\Program Files\\Quillstone\\QuillstoneLauncher.exe&quot;</Command>"
                        L"<WorkingDirectory>C:\\Program Files\\Quillstone</WorkingDirectory></Exec>"),
              std::wstring::npos);
    // Normal priority (the scheduler's default is below normal, and the game would inherit it).
    EXPECT_NE(xml.find(L"<Priority>4</Priority>"), std::wstring::npos);
    EXPECT_NE(autostart_task_xml(L"S-1-5-21-7", L"C:\\QuillstoneLauncher.exe").find(L"<WorkingDirectory>C:\\</WorkingDirectory>"),
              std::wstring::npos);
    EXPECT_EQ(xml.find(L"<Arguments>"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<LogonTrigger><Enabled>true</Enabled><UserId>S-1-5-21-7</UserId>"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<RunLevel>HighestAvailable</RunLevel>"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>"), std::wstring::npos);
    EXPECT_EQ(autostart_task_name(L"S-1-5-21-7"), L"QuillstoneLauncher S-1-5-21-7");
}

// Who may do what with the task, by the system's own access check of its security descriptor
// (with SYSTEM as owner and group, which the check needs and the registration leaves to the
// scheduler): the launcher elevated (this test's token, an administrator's under Wine) everything;
// the same user unelevated (the token with Administrators for deny only, as UAC gives it) reads it
// and nothing more, so none of its programs can point the task at another program or start it
// elevated on demand. (Wine does not apply OWNER RIGHTS, which keeps an owning user to reading too:
// only a Windows machine shows that, docs/windows-shell.md.)
TEST(WindowsAutostartTask, OnlyAdministratorsAndTheSystemChangeOrRunTheTask) {
    HANDLE raw = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &raw));
    const Handle own(raw);
    const auto sid = current_user_sid();
    ASSERT_TRUE(sid.has_value());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        (L"O:SYG:SY" + autostart_task_security(*sid)).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    const std::unique_ptr<void, decltype(&::LocalFree)> owned(descriptor, &::LocalFree);

    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    BOOL member = FALSE;
    ASSERT_TRUE(::CheckTokenMembership(nullptr, administrators, &member));
    ASSERT_TRUE(member) << "the elevated row needs an administrator's token (Wine gives every program one)";
    SID_AND_ATTRIBUTES deny_only{administrators, 0};
    HANDLE restricted_raw = nullptr;
    ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 1, &deny_only, 0, nullptr, 0, nullptr, &restricted_raw));
    const Handle unelevated(restricted_raw);

    const auto allowed = [&](HANDLE token, DWORD access) {
        HANDLE raw_copy = nullptr;
        EXPECT_TRUE(::DuplicateToken(token, SecurityImpersonation, &raw_copy));
        const Handle impersonation(raw_copy);
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
        PRIVILEGE_SET privileges{};
        DWORD privileges_size = sizeof privileges;
        DWORD granted = 0;
        BOOL status = FALSE;
        EXPECT_TRUE(::AccessCheck(descriptor, impersonation.get(), access, &mapping, &privileges, &privileges_size,
                                  &granted, &status));
        return status != FALSE;
    };
    struct Case {
        const char* what;
        DWORD access;
        bool unelevated_may;
    };
    const Case cases[] = {
        {"read", FILE_GENERIC_READ, true},   {"run on demand", FILE_EXECUTE, false},
        {"change", FILE_WRITE_DATA, false},  {"change who may", WRITE_DAC, false},
        {"take over", WRITE_OWNER, false},   {"delete", DELETE, false},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(allowed(own.get(), c.access)) << "elevated: " << c.what;
        EXPECT_EQ(allowed(unelevated.get(), c.access), c.unelevated_may) << "unelevated: " << c.what;
    }
}

}  // namespace

namespace {

// libstdc++'s file system calls report C runtime codes here; their text is not the system
// message of the same number.
TEST(WindowsErrors, StandardLibraryCodesKeepTheirOwnText) {
    std::error_code ec;
    std::filesystem::create_directories(L"Q:\\" + std::wstring(300, L'x') + L"\\y", ec);
    ASSERT_TRUE(ec);
    const std::string text = os_error_text(ec);
    EXPECT_EQ(text, ec.message() + " (os error " + std::to_string(ec.value()) + ")") << text;
    EXPECT_NE(text, os_error_text(ec.value()));  // not the system message that shares the number
    EXPECT_EQ(os_error_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category())), os_error_text(ERROR_ACCESS_DENIED));
}

}  // namespace
