#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "common/error.hpp"

namespace quill::crypto {

// An RSA public key as two unsigned big-endian magnitudes.
struct RsaPublicKey {
    std::vector<std::uint8_t> modulus;
    std::vector<std::uint8_t> exponent;
    bool operator==(const RsaPublicKey&) const = default;
};

// Parses a DER SubjectPublicKeyInfo holding an rsaEncryption key, in the one canonical DER form of
// that key; nullopt for anything else.
std::optional<RsaPublicKey> parse_rsa_public_key_der(std::span<const std::uint8_t> der);

// RSAES-PKCS1-v1_5 encryption with random non-zero padding from the system's secure source.
Result<std::vector<std::uint8_t>> rsa_encrypt_pkcs1(const RsaPublicKey& key,
                                                                         std::span<const std::uint8_t> message);

// RSASSA-PKCS1-v1_5 with SHA-256: whether `signature` is the key holder's signature of `message`.
bool rsa_verify_sha256(const RsaPublicKey& key, std::span<const std::uint8_t> message,
                       std::span<const std::uint8_t> signature);

}  // namespace quill::crypto
