#pragma once
// Finding the installed WebView2 runtime without the SDK's loader library: the documented version
// value says whether a runtime is installed; the runtime's own (undocumented) state value names
// its folder, whose last component is its version. The registry is read through a view so that
// the decisions can be checked against a made-up registry.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quill::shell::webview2 {

enum class RegistryRoot { LocalMachine, CurrentUser };

class RegistryView {
public:
    virtual ~RegistryView() = default;
    // A string value, or nothing when the key or the value is missing or not a string.
    // `wow64_32`: the 32-bit view of the machine's keys (WOW6432Node on 64-bit Windows).
    virtual std::optional<std::wstring> read_string(RegistryRoot root, std::wstring_view key, std::wstring_view value,
                                                    bool wow64_32) const = 0;
};

// The system's registry (RegGetValueW).
class SystemRegistryView final : public RegistryView {
public:
    std::optional<std::wstring> read_string(RegistryRoot root, std::wstring_view key, std::wstring_view value,
                                            bool wow64_32) const override;
};

struct RuntimeLocation {
    std::wstring folder;    // the runtime's version folder
    std::wstring version;   // its last component
    std::wstring library;   // the runtime's embedded browser library for `arch`
};

using Version = std::array<unsigned, 4>;
// "a.b.c.d" with four decimal fields, nothing else.
std::optional<Version> parse_version(std::wstring_view text);

// The oldest runtime the shell accepts (older ones lack the calls the shell makes).
inline constexpr Version kMinimumRuntime{86, 0, 616, 0};

// The runtime for a process of architecture `arch` ("x64", "x86", "arm64"), or nothing when none
// is installed or none is recent enough.
std::optional<RuntimeLocation> locate_runtime(const RegistryView& registry, std::wstring_view arch);

// The architecture folder name of this process.
std::wstring_view process_architecture();

}  // namespace quill::shell::webview2
