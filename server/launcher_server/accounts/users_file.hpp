#pragma once
// A users file (users.json): the development players, and how an existing player base comes in
// (`launcher-server import-users`). Each entry holds the login, UUID, library access and a
// password hash, never the password; the server itself reads players from its database.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"

namespace quill::server {

using storage::Player;

std::filesystem::path users_file(const std::filesystem::path& data_dir);

// Every player of the file. Fails with a text naming the file and the faulty entry when the file
// does not read or an entry is malformed.
std::expected<std::vector<Player>, std::string> read_users_file(const std::filesystem::path& path);

// Writes the players to the file in one step, readable by its owner only.
std::expected<void, std::string> write_users_file(const std::filesystem::path& path, const std::vector<Player>& players);

}  // namespace quill::server
