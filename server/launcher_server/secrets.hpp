#pragma once
// How the server keeps secrets it must recognise later without storing them: salted, slow
// password hashes (PBKDF2-HMAC-SHA256) and SHA-256 digests of tokens. Tokens themselves are drawn
// from the system's secure random source.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex.hpp"

namespace quill::server {

// Iterations for new password hashes. Stored with each hash, so it can be raised later without
// invalidating older ones.
inline constexpr std::uint32_t kPasswordIterations = 600000;

struct PasswordHash {
    std::uint32_t iterations = 0;
    std::vector<std::uint8_t> salt;  // 16 random bytes
    std::vector<std::uint8_t> hash;  // 32 bytes
};

// A fresh random salt and the hash of `password` under it.
std::expected<PasswordHash, std::string> hash_password(std::span<const std::uint8_t> password,
                                                       std::uint32_t iterations = kPasswordIterations);

// Whether `password` hashes to `stored`, compared in constant time. False also when the hash
// cannot be computed.
bool password_matches(std::span<const std::uint8_t> password, const PasswordHash& stored);

// A new token: 32 random bytes as 64 lowercase hexadecimal characters.
std::expected<std::string, std::string> new_token();

// SHA-256 of `text` as lowercase hexadecimal: what the server keeps of a token.
std::string token_digest(std::string_view text);

// Fails for anything but an even number of hexadecimal digits.
std::expected<std::vector<std::uint8_t>, std::string> from_hex(std::string_view text);

}  // namespace quill::server
