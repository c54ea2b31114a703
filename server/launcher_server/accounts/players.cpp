/*
 * Applies the rules for logins and passwords, builds new player records and carries a users file
 * into storage. The two checks return a problem as text or nothing, and hash_new_password and
 * new_player turn that text into their error. new_player runs the cheap login check before the
 * slow hash, so a refused login costs no hashing. import_users hashes nothing, because the file
 * already holds finished hashes.
 */
#include "players.hpp"

#include "common/utf8.hpp"
#include "crypto/random.hpp"
#include "secrets.hpp"
#include "users_file.hpp"

namespace quill::server {

std::optional<std::string> login_problem(std::string_view login) {
    if (login.empty()) return "the login is empty";
    if (login.size() > kMaxLogin) return "the login is longer than " + std::to_string(kMaxLogin) + " bytes";
    if (auto bad = utf8_error(login)) return "the login is not UTF-8: " + *bad;
    for (const char c : login) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20, so
        // without the cast every login with a non-ASCII letter would be refused.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::string("the login contains a control character");
    }
    return std::nullopt;
}

std::optional<std::string> password_problem(std::string_view password) {
    if (password.empty()) return std::string("the password is empty");
    if (password.size() > kMaxPassword) {
        return "the password is longer than " + std::to_string(kMaxPassword) + " bytes, more than the launcher can send";
    }
    return std::nullopt;
}

std::expected<storage::PasswordHash, std::string> hash_new_password(std::string_view password, std::uint32_t iterations) {
    if (auto problem = password_problem(password)) return std::unexpected(*problem);
    return hash_password(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), iterations);
}

std::expected<storage::Player, std::string> new_player(std::string_view login, std::string_view password, bool lib_access,
                                                        std::uint32_t iterations) {
    if (auto problem = login_problem(login)) return std::unexpected(*problem);
    auto hash = hash_new_password(password, iterations);
    if (!hash) return std::unexpected(hash.error());
    auto bytes = crypto::random_bytes(16);
    if (!bytes) return std::unexpected(bytes.error().message);
    storage::Player player{.login = std::string(login), .uuid = {}, .lib_access = lib_access, .password = std::move(*hash)};
    std::ranges::copy(*bytes, player.uuid.begin());
    // The low four bits stay random: 0xB7 becomes 0x47.
    player.uuid[6] = static_cast<std::uint8_t>((player.uuid[6] & 0x0F) | 0x40);  // version 4: random
    // The low six bits stay random, so the byte lies between 0x80 and 0xBF: 0xFF becomes 0xBF.
    player.uuid[8] = static_cast<std::uint8_t>((player.uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return player;
}

std::expected<std::size_t, std::string> import_users(storage::Storage& storage, const std::filesystem::path& file,
                                                     storage::Deadline deadline) {
    // One malformed entry fails the whole read, so in that case nothing reaches the database.
    auto players = read_users_file(file);
    if (!players) return std::unexpected(players.error());
    if (auto put = storage.put_players(*players, deadline); !put) return std::unexpected("cannot store the players: " + put.error().message);
    return players->size();
}

}  // namespace quill::server
