#pragma once
// A launcher image offered as an update carries its own signature, so that the launcher never
// saves or starts a program its operators did not sign, whoever sits on the connection:
//
//   program bytes | signature | signature length (4 bytes, big-endian) | "QLSIGN01"
//
// The signature is RSASSA-PKCS1-v1_5 with SHA-256 over the program bytes, made with the private
// half of the build's update-signing key (tools/sign_launcher_image). The whole image, trailer
// included, is what is saved and run: trailing bytes do not disturb an executable, and the next
// update check then names exactly the file the server offered.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/rsa.hpp"

namespace quill::util {

inline constexpr std::string_view kImageSignatureMark = "QLSIGN01";

struct SignedImageParts {
    std::span<const std::uint8_t> program;
    std::span<const std::uint8_t> signature;
};

// The parts of a signed image; nullopt when it carries no well-formed trailer.
std::optional<SignedImageParts> split_signed_image(std::span<const std::uint8_t> image);

// Succeeds only for an image whose signature verifies under `key`; the failure says why.
std::expected<void, std::string> verify_launcher_image(std::span<const std::uint8_t> image,
                                                       const std::optional<crypto::RsaPublicKey>& key);

// The build's update-signing key; nullopt when the built-in key does not parse.
std::optional<crypto::RsaPublicKey> update_signing_key();

}  // namespace quill::util
