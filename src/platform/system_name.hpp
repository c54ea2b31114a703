#pragma once
// The names of the systems the launcher is built for, as signed things name them
// (crypto/signed_message.hpp), and the one this build runs on.

#include <string_view>

namespace quill::platform {

inline constexpr std::string_view kLinuxSystem = "linux-x86_64";
inline constexpr std::string_view kWindowsSystem = "windows-x86_64";

#ifdef _WIN32
inline constexpr std::string_view kSystemName = kWindowsSystem;
#else
inline constexpr std::string_view kSystemName = kLinuxSystem;
#endif

}  // namespace quill::platform
