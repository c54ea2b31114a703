/*
 * Decides from the registry which WebView2 runtime to load. An installed version must be found
 * first; then the state value of the machine, and after it that of the user, is turned into a
 * folder, a version and a library path. An entry that is missing, malformed or too old is skipped
 * in favour of the next. The decisions use only the registry interface; the system implementation
 * at the end does the real reads.
 */
#include "shell/webview2/runtime_location.hpp"

#include <windows.h>



namespace quill::shell::webview2 {
namespace {

// The stable channel's client id.
constexpr std::wstring_view kClientsKey = L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Names no WOW6432Node, unlike the places below, because it is read with the flag for the 32-bit
// view.
constexpr std::wstring_view kClientStateKey = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool installed(const RegistryView& registry) {
    struct Place {
        RegistryRoot root;
        std::wstring key;
    };
    // 64-bit Windows keeps the machine's entry in the 32-bit view, 32-bit Windows in the only one;
    // a per-user install writes under the user's key.
    const std::array<Place, 3> places{{
        {RegistryRoot::LocalMachine, L"SOFTWARE\\WOW6432Node\\" + std::wstring(kClientsKey)},
        {RegistryRoot::LocalMachine, L"SOFTWARE\\" + std::wstring(kClientsKey)},
        {RegistryRoot::CurrentUser, L"Software\\" + std::wstring(kClientsKey)},
    }};
    for (const Place& place : places) {
        const auto pv = registry.read_string(place.root, place.key, L"pv", false);
        if (!pv) continue;
        const auto version = parse_version(*pv);
        // An all-zero version counts as not installed, and the search goes on to the next place.
        if (version && *version != Version{0, 0, 0, 0}) return true;
    }
    return false;
}

}  // namespace

// Takes one field per turn up to the next dot; the field without a dot after it ends the loop.
std::optional<Version> parse_version(std::wstring_view text) {
    Version version{};
    std::size_t field = 0;
    while (true) {
        const auto dot = text.find(L'.');
        const std::wstring_view part = text.substr(0, dot);
        // The count is checked before the write below, so a fifth field never lands outside the
        // array. Nine digits give at most 999999999, which fits in 32 bits without overflow.
        if (field == version.size() || part.empty() || part.size() > 9) return std::nullopt;
        unsigned value = 0;
        for (const wchar_t c : part) {
            if (c < L'0' || c > L'9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - L'0');
        }
        version[field++] = value;
        if (dot == std::wstring_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // Too few fields, as in "86.0.616", end the loop normally and are refused here.
    if (field != version.size()) return std::nullopt;
    return version;
}

std::optional<RuntimeLocation> locate_runtime(const RegistryView& registry, std::wstring_view arch) {
    if (!installed(registry)) return std::nullopt;
    // The machine-wide runtime first (the usual Evergreen install), then a per-user one.
    for (const RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        auto folder = registry.read_string(root, kClientStateKey, L"EBWebView", true);
        if (!folder) continue;
        while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/')) folder->pop_back();
        // Trailing separators had to go first, or the last component would be empty.
        const auto slash = folder->find_last_of(L"\\/");
        const std::wstring version = folder->substr(slash == std::wstring::npos ? 0 : slash + 1);
        const auto parsed = parse_version(version);
        if (!parsed || *parsed < kMinimumRuntime) continue;
        std::wstring library = *folder + L"\\EBWebView\\" + std::wstring(arch) + L"\\EmbeddedBrowserWebView.dll";
        // The folder is moved only now, after the library path has been built from it.
        return RuntimeLocation{std::move(*folder), version, std::move(library)};
    }
    return std::nullopt;
}

std::wstring_view process_architecture() {
#if defined(__aarch64__)
    // These names become a folder in the library path, so they must match the runtime's own
    // layout.
    return L"arm64";
#elif defined(__x86_64__)
    return L"x64";
#else
    return L"x86";
#endif
}

std::optional<std::wstring> SystemRegistryView::read_string(RegistryRoot root, std::wstring_view key, std::wstring_view value,
                                                            bool wow64_32) const {
    const HKEY hive = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    // A view need not end in a null, which the registry call requires, so both names are copied.
    const std::wstring key_text(key);
    const std::wstring value_text(value);
    const DWORD flags = RRF_RT_REG_SZ | (wow64_32 ? RRF_SUBKEY_WOW6432KEY : 0);
    DWORD size = 0;
    // With no buffer, this call only reports the size in bytes.
    if (RegGetValueW(hive, key_text.c_str(), value_text.c_str(), flags, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // One element more than reported: 6 bytes give 4 elements, so the second call is offered 8
    // bytes.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(hive, key_text.c_str(), value_text.c_str(), flags, nullptr, text.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The second call has set the size to the bytes actually stored, terminator included; the loop
    // below then strips the nulls.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

}  // namespace quill::shell::webview2
