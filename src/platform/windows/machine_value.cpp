/*
 * Reads one text value from the machine-wide registry hive. The raw bytes are fetched first, into
 * a buffer that grows until they fit, and only then decoded by the type stored with them. A
 * failure carries the step it came from, Open for the key or Read for the value and its type, next
 * to the system's error.
 */
#include "platform/machine_value.hpp"

#include <windows.h>

#include <vector>

#include "platform/os_error.hpp"
#include "platform/windows/registry_text.hpp"
#include "platform/windows/wide.hpp"

namespace quill::platform {
namespace windows {

// A type that holds no text gives nullopt; variables in a REG_EXPAND_SZ stay unexpanded.
std::optional<std::string> registry_string_text(std::uint32_t type, std::span<const std::uint8_t> data) {
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;
    // An odd last byte is dropped: 5 bytes give 2 units.
    std::wstring units(data.size() / 2, L'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    while (!units.empty() && units.back() == L'\0') units.pop_back();
    // The closing nulls are gone by now, so those left stand between strings: "a", null, "b",
    // null, null becomes two lines.
    if (type == REG_MULTI_SZ) {
        for (auto& unit : units) {
            if (unit == L'\0') unit = L'\n';
        }
    }
    return from_wide(units);
}

}  // namespace windows

namespace {

struct KeyClose {
    HKEY key;
    ~KeyClose() { ::RegCloseKey(key); }
};

MachineValueError failure(MachineValueStep step, LSTATUS status) { return {step, os_error(static_cast<int>(status))}; }

}  // namespace

std::expected<std::string, MachineValueError> read_machine_value(const MachineValueSource& source) {
    const std::wstring sub_key = windows::to_wide(source.registry_sub_key);
    const std::wstring value_name = windows::to_wide(source.registry_value_name);
    HKEY key = nullptr;
    // The 64-bit view, so the value is the same whichever build of the launcher reads it.
    if (const LSTATUS opened = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, sub_key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key);
        opened != ERROR_SUCCESS) {
        return std::unexpected(failure(MachineValueStep::Open, opened));
    }
    const KeyClose closer{key};
    std::vector<std::uint8_t> data(256);
    DWORD type = 0;
    for (;;) {
        // The call overwrites this with the value's byte count, so each round sets it afresh.
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS read = ::RegQueryValueExW(key, value_name.c_str(), nullptr, &type, data.data(), &size);
        if (read == ERROR_SUCCESS) {
            data.resize(size);
            break;
        }
        // The value grew since the size was asked: ask again with the size it has now.
        if (read != ERROR_MORE_DATA) return std::unexpected(failure(MachineValueStep::Read, read));
        // At least doubles: a 300-byte value takes the buffer from 256 to 512.
        data.resize(std::max<std::size_t>(size, data.size() * 2));
    }
    auto text = windows::registry_string_text(type, data);
    if (!text) return std::unexpected(failure(MachineValueStep::Read, ERROR_BAD_FILE_TYPE));  // 222
    return std::move(*text);
}

}  // namespace quill::platform
