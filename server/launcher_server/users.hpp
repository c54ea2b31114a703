#pragma once
// The players the server knows, kept in DATA_DIR/users.json: login, UUID, library access and a
// salted password hash, never the password. The file is read anew for every sign-in, so a user
// added or changed with `launcher-server add-user` can sign in without a restart.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "secrets.hpp"
#include "stream/codec.hpp"

namespace quill::server {

struct User {
    std::string login;  // matched exactly, case included
    stream::Uuid uuid{};
    bool lib_access = false;
    PasswordHash password;
};

inline constexpr std::size_t kMaxLogin = 255;
// The longest password the launcher can encrypt under a 2048-bit key (PKCS #1 v1.5).
inline constexpr std::size_t kMaxPassword = 245;

std::filesystem::path users_file(const std::filesystem::path& data_dir);

// Every user of the data folder; none when it has no users file. Fails with a text naming the
// file and the faulty entry when the file does not read or an entry is malformed.
std::expected<std::vector<User>, std::string> load_users(const std::filesystem::path& data_dir);

// Stands in for the hash of a login that does not exist: checking a password against it costs as
// much as against the first user's hash (add-user gives every user of a file the same iteration
// count), so that an unknown login takes as long as a wrong password and does not show which
// logins exist. With no users, the count add-user would give.
PasswordHash decoy_hash(std::span<const User> users);

struct AddedUser {
    User user;
    bool created = false;  // false: an existing user was changed
};

// Adds a user with a new random UUID, or changes the password (and, when given, the library
// access) of an existing one, keeping its UUID. A new user without `lib_access` gets none. The
// users file is replaced in one step, readable by its owner only.
std::expected<AddedUser, std::string> add_user(const std::filesystem::path& data_dir, std::string_view login,
                                               std::string_view password, std::optional<bool> lib_access,
                                               std::uint32_t iterations = kPasswordIterations);

}  // namespace quill::server
