#pragma once
// What makes a player: the rules a login and a password must meet for a launcher to sign in with
// them, a new player's random UUID and password hash, and bringing a users file into a database.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/records.hpp"
#include "storage/storage.hpp"

namespace quill::server {

inline constexpr std::size_t kMaxLogin = 255;
// The longest password the launcher can encrypt under a 2048-bit key (PKCS #1 v1.5).
inline constexpr std::size_t kMaxPassword = 245;

// Why a launcher could not sign in with this login (1 to 255 bytes of UTF-8 without control
// characters), or nothing.
std::optional<std::string> login_problem(std::string_view login);
std::optional<std::string> password_problem(std::string_view password);

// A checked password's hash at `iterations`.
std::expected<storage::PasswordHash, std::string> hash_new_password(std::string_view password, std::uint32_t iterations);

// A player with a new random UUID.
std::expected<storage::Player, std::string> new_player(std::string_view login, std::string_view password, bool lib_access,
                                                        std::uint32_t iterations);

// Puts every player of a users file into the database (a login already there is replaced, UUID
// included); how many.
std::expected<std::size_t, std::string> import_users(storage::Storage& storage, const std::filesystem::path& file,
                                                     storage::Deadline deadline);

}  // namespace quill::server
