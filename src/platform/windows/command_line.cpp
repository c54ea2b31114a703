#include "platform/windows/command_line.hpp"

namespace quill::platform::windows {

std::wstring quote_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote gets one of its own.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote too.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
    std::wstring line = quote_argument(program);
    for (const auto& a : args) line += L" " + quote_argument(a);
    return line;
}

std::wstring cmd_start_link(std::wstring_view link) {
    std::wstring escaped;
    // A name is expanded only between two percent signs, so the last one needs no caret (and a
    // caret at the very end would be read as a line continuation).
    const std::size_t last_percent = link.rfind(L'%');
    const auto special = [](wchar_t c) { return std::wstring_view(L"&|<>()^\" \t").find(c) != std::wstring_view::npos; };
    for (std::size_t i = 0; i < link.size(); ++i) {
        const wchar_t c = link[i];
        if (c == L'%') {
            escaped += L'%';
            // The caret only breaks a name up; before a character that takes a caret of its own,
            // that caret does it, and a second one would escape the first and leave the character bare.
            if (i != last_percent && !(i + 1 < link.size() && special(link[i + 1]))) escaped += L'^';
            continue;
        }
        if (special(c)) escaped += L'^';
        escaped += c;
    }
    return escaped;
}

}  // namespace quill::platform::windows
