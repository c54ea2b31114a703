#pragma once
// Signing launcher images for the update check: the operators' side of util/launcher_image.hpp.
// Never part of the launcher itself.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/launcher_image.hpp"

namespace quill::tools {

// An RSASSA-PKCS1-v1_5 SHA-256 signature over `message` with the RSA private key in the PEM file.
std::expected<std::vector<std::uint8_t>, std::string> sign_sha256(const std::filesystem::path& private_key_pem,
                                                                 std::span<const std::uint8_t> message);

// The image of `content` (program and version) for `system` with `signature`, trailer and all.
std::vector<std::uint8_t> signed_image(std::span<const std::uint8_t> content, std::string_view system,
                                       std::span<const std::uint8_t> signature);

// The program's bytes followed by the version, the system (platform::kLinuxSystem or
// kWindowsSystem) and the signature trailer, signed with the RSA private key in the PEM file.
std::expected<std::vector<std::uint8_t>, std::string> sign_launcher_image(const std::filesystem::path& private_key_pem,
                                                                         std::span<const std::uint8_t> program,
                                                                         const util::LauncherVersion& version, std::string_view system);

}  // namespace quill::tools
