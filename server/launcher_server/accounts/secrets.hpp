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
#include "storage/records.hpp"

namespace quill::server {

// Iterations for new password hashes unless configured otherwise. Stored with each hash, so it can
// be raised later: a player whose hash has fewer is hashed anew at the next good sign-in.
inline constexpr std::uint32_t kPasswordIterations = 600000;

using storage::PasswordHash;

// A fresh random salt and the hash of `password` under it.
std::expected<PasswordHash, std::string> hash_password(std::span<const std::uint8_t> password, std::uint32_t iterations);

// Whether `password` hashes to `stored`, compared in constant time. False also when the hash
// cannot be computed.
bool password_matches(std::span<const std::uint8_t> password, const PasswordHash& stored);

// A new token: 32 random bytes as 64 lowercase hexadecimal characters.
std::expected<std::string, std::string> new_token();

// SHA-256 of `text` as lowercase hexadecimal: what the server keeps of a token.
std::string token_digest(std::string_view text);

// Stands in for the hash of a login that does not exist: checking a password against it costs what
// checking against a new player's hash costs, so an unknown login answers no sooner than a wrong
// password and does not show which logins exist.
PasswordHash decoy_hash(std::uint32_t iterations);

}  // namespace quill::server
