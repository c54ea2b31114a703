#pragma once
// A launcher image offered as an update carries its version, the system it is for and its own
// signature, so that the launcher never saves or starts a program its operators did not sign for
// this system, whoever sits on the connection, nor an older one than itself (a server must not
// roll players back to a signed launcher with known faults):
//
//   program bytes | version (major, minor, patch: 4 bytes each, big-endian) | system name |
//   system name length (1 byte) | signature | signature length (4 bytes, big-endian) | "QLSIGN03"
//
// The signature is RSASSA-PKCS1-v1_5 with SHA-256 over the signed message of the launcher image's
// purpose tag, the system and then the program bytes with the version (crypto/signed_message.hpp),
// made with the private half of the build's update-signing key (tools/sign_launcher_image). The
// whole image, trailer included, is what is saved and run: trailing bytes do not disturb an
// executable, and the next update check then names exactly the file the server offered.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include "common/error.hpp"
#include "crypto/rsa.hpp"
#include "platform/system_name.hpp"

namespace quill::util {

inline constexpr std::string_view kImageSignatureMark = "QLSIGN03";
inline constexpr std::size_t kImageVersionBytes = 12;

struct LauncherVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    auto operator<=>(const LauncherVersion&) const = default;
};

// "MAJOR.MINOR.PATCH", each a decimal number; nullopt for anything else.
std::optional<LauncherVersion> parse_launcher_version(std::string_view text);
std::string to_string(const LauncherVersion& version);
// The version of this build (the project's version number).
LauncherVersion this_launcher_version();
// The version's 12 bytes as the image carries them.
std::array<std::uint8_t, kImageVersionBytes> version_bytes(const LauncherVersion& version);

struct SignedImageParts {
    std::span<const std::uint8_t> program;
    LauncherVersion version;
    std::string_view system;
    std::span<const std::uint8_t> content;  // the program and the version
    std::span<const std::uint8_t> signature;
};

// The parts of a signed image; nullopt when it carries no well-formed trailer.
std::optional<SignedImageParts> split_signed_image(std::span<const std::uint8_t> image);

// The message an image's signature covers: the image's purpose tag, the system, the content.
std::vector<std::uint8_t> launcher_image_message(std::string_view system, std::span<const std::uint8_t> content);

// Succeeds only for an image whose signature verifies under `key`, made for `system` (this
// launcher's), and whose version is above `running`; the failure says why.
Result<void> verify_launcher_image(std::span<const std::uint8_t> image,
                                   const std::optional<crypto::RsaPublicKey>& key,
                                   const LauncherVersion& running = this_launcher_version(),
                                   std::string_view system = platform::kSystemName);

// The build's update-signing key; nullopt when the built-in key does not parse.
std::optional<crypto::RsaPublicKey> update_signing_key();

}  // namespace quill::util
