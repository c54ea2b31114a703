// Finding the WebView2 runtime, against a made-up registry: which values count as an installed
// runtime, which folder is taken, and which view of the machine's keys is read.

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "shell/webview2/runtime_location.hpp"

using namespace quill::shell::webview2;

namespace {

// This path spells out WOW6432Node, so the cases list it with the 32-bit flag off; a path is never
// redirected twice.
constexpr const wchar_t* kMachinePv = L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kMachinePv32 = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* kUserPv = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Used under both roots: for the machine with the 32-bit flag on, for the user with it off.
constexpr const wchar_t* kState = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Value {
    RegistryRoot root;
    std::wstring key;
    std::wstring name;
    // Part of the lookup key. For a CurrentUser value it must be false, because FakeRegistry
    // clears the flag on such reads and would never find an entry stored with true.
    bool wow64_32;
    std::wstring text;
};

// Stands in for the registry with just the values a case lists. Names are matched with exact case,
// so the constants above must be spelt as the code under test spells them.
class FakeRegistry final : public RegistryView {
public:
    explicit FakeRegistry(const std::vector<Value>& values) {
        // A value listed twice keeps the later text.
        for (const Value& v : values) values_[{v.root, v.key, v.name, v.wow64_32}] = v.text;
    }
    std::optional<std::wstring> read_string(RegistryRoot root, std::wstring_view key, std::wstring_view value,
                                            bool wow64_32) const override {
        // HKCU has one view only; the machine's keys differ between the two.
        if (root == RegistryRoot::CurrentUser) wow64_32 = false;
        const auto found = values_.find({root, std::wstring(key), std::wstring(value), wow64_32});
        // A missing value gives nullopt, while a stored empty text is returned as it is; the cases
        // below tell the two apart.
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::map<std::tuple<RegistryRoot, std::wstring, std::wstring, bool>, std::wstring> values_;
};

constexpr auto HKLM = RegistryRoot::LocalMachine;
constexpr auto HKCU = RegistryRoot::CurrentUser;

}  // namespace

TEST(WebView2Runtime, LocatedFromTheRegistry) {
    struct Case {
        const char* name;
        std::vector<Value> registry;
        std::wstring arch;
        std::optional<std::wstring> library;  // nothing: no runtime
    };
    const std::wstring machine = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
    const std::wstring user = L"C:\\Users\\Игрок\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\121.0.2277.83";
    const std::vector<Case> cases{
        {"nothing installed", {}, L"x64", std::nullopt},
        {"machine-wide",
         {{HKLM, kMachinePv, L"pv", false, L"120.0.2210.91"}, {HKLM, kState, L"EBWebView", true, machine}},
         L"x64",
         machine + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"32-bit Windows keeps the version without WOW6432Node",
         {{HKLM, kMachinePv32, L"pv", false, L"120.0.2210.91"}, {HKLM, kState, L"EBWebView", true, machine}},
         L"x86",
         machine + L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll"},
        {"per user, non-ASCII profile",
         {{HKCU, kUserPv, L"pv", false, L"121.0.2277.83"}, {HKCU, kState, L"EBWebView", false, user}},
         L"arm64",
         user + L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll"},
        {"version 0.0.0.0 means uninstalled",
         {{HKLM, kMachinePv, L"pv", false, L"0.0.0.0"}, {HKLM, kState, L"EBWebView", true, machine}},
         L"x64",
         std::nullopt},
        {"empty version means uninstalled",
         {{HKLM, kMachinePv, L"pv", false, L""}, {HKLM, kState, L"EBWebView", true, machine}},
         L"x64",
         std::nullopt},
        {"installed but no folder named", {{HKLM, kMachinePv, L"pv", false, L"120.0.2210.91"}}, L"x64", std::nullopt},
        {"the machine's folder is read in the 32-bit view only",
         {{HKLM, kMachinePv, L"pv", false, L"120.0.2210.91"}, {HKLM, kState, L"EBWebView", false, machine}},
         L"x64",
         std::nullopt},
        {"too old on the machine, recent enough for the user",
         {{HKLM, kMachinePv, L"pv", false, L"85.0.564.0"},
          {HKLM, kState, L"EBWebView", true, L"C:\\Old\\85.0.564.0"},
          {HKCU, kState, L"EBWebView", false, user}},
         L"x64",
         user + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"the oldest accepted",
         {{HKLM, kMachinePv, L"pv", false, L"86.0.616.0"}, {HKLM, kState, L"EBWebView", true, L"D:\\R\\86.0.616.0\\"}},
         L"x64",
         L"D:\\R\\86.0.616.0\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"a folder whose name is no version",
         {{HKLM, kMachinePv, L"pv", false, L"120.0.2210.91"}, {HKLM, kState, L"EBWebView", true, L"C:\\Runtime\\current"}},
         L"x64",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto located = locate_runtime(FakeRegistry(c.registry), c.arch);
        // Checks presence on both sides first, so neither optional is read while empty.
        ASSERT_EQ(located.has_value(), c.library.has_value());
        if (located) {
            EXPECT_EQ(located->library, *c.library);
        }
    }
}

TEST(WebView2Runtime, VersionTexts) {
    const std::vector<std::pair<std::wstring, std::optional<Version>>> cases{
        {L"120.0.2210.91", Version{120, 0, 2210, 91}},
        {L"0.0.0.0", Version{0, 0, 0, 0}},
        {L"120.0.2210", std::nullopt},
        {L"120.0.2210.91.1", std::nullopt},
        {L"120..2210.91", std::nullopt},
        {L"120.0.2210.9a", std::nullopt},
        {L" 120.0.2210.91", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& [text, version] : cases) EXPECT_EQ(parse_version(text), version) << std::string(text.begin(), text.end());
}
