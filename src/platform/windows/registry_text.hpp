#pragma once
// The text of a registry string value, as the store key uses it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quill::platform::windows {

// `data` (UTF-16LE) of a value of registry type `type` as UTF-8: only REG_SZ, REG_EXPAND_SZ (not
// expanded) and REG_MULTI_SZ are texts, anything else is nullopt. Unpaired surrogates become
// U+FFFD, trailing NULs are removed and, in a multi-string, each remaining NUL becomes a line
// feed. A last odd byte is no whole UTF-16 unit and is dropped.
std::optional<std::string> registry_string_text(std::uint32_t type, std::span<const std::uint8_t> data);

}  // namespace quill::platform::windows
