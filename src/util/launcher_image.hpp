#pragma once
// A launcher image offered as an update carries its version and its own signature, so that the
// launcher never saves or starts a program its operators did not sign, whoever sits on the
// connection, nor an older one than itself (a server must not roll players back to a signed
// launcher with known faults):
//
//   program bytes | version (major, minor, patch: 4 bytes each, big-endian) | signature |
//   signature length (4 bytes, big-endian) | "QLSIGN02"
//
// The signature is RSASSA-PKCS1-v1_5 with SHA-256 over the program bytes and the version, made
// with the private half of the build's update-signing key (tools/sign_launcher_image). The whole
// image, trailer included, is what is saved and run: trailing bytes do not disturb an executable,
// and the next update check then names exactly the file the server offered.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/rsa.hpp"
#include "common/error.hpp"

namespace quill::util {

inline constexpr std::string_view kImageSignatureMark = "QLSIGN02";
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
    std::span<const std::uint8_t> signed_bytes;  // the program and the version
    std::span<const std::uint8_t> signature;
};

// The parts of a signed image; nullopt when it carries no well-formed trailer.
std::optional<SignedImageParts> split_signed_image(std::span<const std::uint8_t> image);

// Succeeds only for an image whose signature verifies under `key` and whose version is above
// `running`; the failure says why.
Result<void> verify_launcher_image(std::span<const std::uint8_t> image,
                                   const std::optional<crypto::RsaPublicKey>& key,
                                   const LauncherVersion& running = this_launcher_version());

// The build's update-signing key; nullopt when the built-in key does not parse.
std::optional<crypto::RsaPublicKey> update_signing_key();

}  // namespace quill::util
