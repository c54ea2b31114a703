#pragma once
// Signing launcher images for the update check: the operators' side of util/launcher_image.hpp.
// Never part of the launcher itself.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "util/launcher_image.hpp"

namespace quill::tools {

// The program's bytes followed by the version and the signature trailer, signed with the RSA
// private key in the PEM file.
std::expected<std::vector<std::uint8_t>, std::string> sign_launcher_image(const std::filesystem::path& private_key_pem,
                                                                         std::span<const std::uint8_t> program,
                                                                         const util::LauncherVersion& version);

}  // namespace quill::tools
