/*
 * Converts between player records and their JSON form, with salts and hashes as hexadecimal text.
 * read_users_file passes each entry to player_from_json, which checks a member before taking it,
 * and then adds the path and the entry's number to any message. The first fault rejects the whole
 * file, so a caller gets either the full list or an error. write_users_file produces the same
 * shape through to_json, so its output reads back as long as the players meet the reader's checks.
 */
#include "users_file.hpp"

#include <algorithm>

#include "common/hex.hpp"
#include "common/json.hpp"
#include "platform/files.hpp"
#include "players.hpp"
#include "storage/json_file.hpp"
#include "storage/text_forms.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// Written into each entry and demanded when reading, so changing it makes existing files
// unreadable.
constexpr std::string_view kScheme = "pbkdf2-sha256";

std::expected<Player, std::string> player_from_json(const Json& entry) {
    if (!entry.is_object()) return std::unexpected(std::string("not an object"));
    // A missing member comes back as null, which lets each check below cover "absent" and "wrong
    // type" with one message. The pointer refers into `entry` and is good only while that lives.
    const auto member = [&](const char* name) -> const Json* {
        const auto it = entry.find(name);
        return it == entry.end() ? nullptr : &*it;
    };
    const Json* login = member("login");
    const Json* uuid = member("uuid");
    const Json* lib_access = member("lib_access");
    const Json* password = member("password");
    if (login == nullptr || !login->is_string()) return std::unexpected(std::string("`login` must be a string"));
    Player player;
    player.login = login->get<std::string>();
    // The same rules as for a player made by new_player, so a file cannot bring in a login that
    // would be refused there.
    if (auto problem = login_problem(player.login)) return std::unexpected(*problem);
    if (uuid == nullptr || !uuid->is_string()) return std::unexpected(std::string("`uuid` must be a string"));
    auto parsed_uuid = parse_uuid(uuid->get<std::string>());
    if (!parsed_uuid) return std::unexpected("`uuid`: " + parsed_uuid.error().message);
    player.uuid = *parsed_uuid;
    if (lib_access == nullptr || !lib_access->is_boolean()) return std::unexpected(std::string("`lib_access` must be true or false"));
    player.lib_access = lib_access->get<bool>();
    if (password == nullptr || !password->is_object()) return std::unexpected(std::string("`password` must be an object"));
    // On a const object `[]` does not add a missing key and must not be used with one, so a
    // contains() test goes before each access below.
    const Json& p = *password;
    if (!p.contains("scheme") || p["scheme"] != kScheme) {
        return std::unexpected("`password.scheme` must be \"" + std::string(kScheme) + "\"");
    }
    // The range is tested on the 64-bit value, before narrowing: 4294967297 read straight into 32
    // bits would become 1 and pass. Negative numbers, fractions and quoted numbers fail the type
    // test. The upper bound is the one pbkdf2 accepts.
    if (!p.contains("iterations") || !p["iterations"].is_number_unsigned() || p["iterations"].get<std::uint64_t>() == 0 ||
        p["iterations"].get<std::uint64_t>() > 0x7FFFFFFF) {
        return std::unexpected(std::string("`password.iterations` must be a whole number from 1 to 2147483647"));
    }
    player.password.iterations = p["iterations"].get<std::uint32_t>();
    // An `exact` of 0 means that any length but zero will do. Otherwise the decoded bytes, not the
    // digits, must number exactly that many.
    const auto hex_member = [&](const char* name, std::size_t exact) -> std::expected<std::vector<std::uint8_t>, std::string> {
        const std::string where = "`password." + std::string(name) + "`";
        if (!p.contains(name) || !p[name].is_string()) return std::unexpected(where + " must be a string of hexadecimal digits");
        auto bytes = from_hex(p[name].get<std::string>());
        if (!bytes || bytes->empty() || (exact != 0 && bytes->size() != exact)) {
            return std::unexpected(where + " must be " + (exact != 0 ? std::to_string(exact) + " bytes" : "some bytes") +
                                   " in hexadecimal digits");
        }
        return std::move(*bytes);
    };
    // The salt's length is free, because pbkdf2 takes the salt as it comes.
    auto salt = hex_member("salt", 0);
    if (!salt) return std::unexpected(salt.error());
    // 32 bytes is what pbkdf2 produces. A hash of another length could never match in
    // password_matches, and its player could not sign in.
    auto hash = hex_member("hash", 32);
    if (!hash) return std::unexpected(hash.error());
    player.password.salt = std::move(*salt);
    player.password.hash = std::move(*hash);
    return player;
}

Json to_json(const Player& player) {
    return Json{{"login", player.login},
                {"uuid", stream::uuid_to_string(player.uuid)},
                {"lib_access", player.lib_access},
                {"password",
                 Json{{"scheme", kScheme},
                      {"iterations", player.password.iterations},
                      {"salt", to_hex(player.password.salt)},
                      {"hash", to_hex(player.password.hash)}}}};
}

}  // namespace

std::filesystem::path users_file(const std::filesystem::path& data_dir) { return data_dir / "users.json"; }

std::expected<std::vector<Player>, std::string> read_users_file(const std::filesystem::path& path) {
    const auto fail = [&](const std::string& problem) { return std::unexpected(path.string() + ": " + problem); };
    auto json = read_json_file(path);
    if (!json) return fail(json.error());
    // An empty list is valid and gives no players. Other members beside `users` are ignored.
    if (!json->is_object() || !json->contains("users") || !(*json)["users"].is_array()) {
        return fail("expected an object with a `users` list");
    }
    std::vector<Player> players;
    for (std::size_t i = 0; i < (*json)["users"].size(); ++i) {
        auto player = player_from_json((*json)["users"][i]);
        // Entries are numbered from 1 in messages, so index 0 is "user 1".
        if (!player) return fail("user " + std::to_string(i + 1) + ": " + player.error());
        // Logins are compared byte for byte, so two that differ only in case are two players. Each
        // entry is compared with those before it, about 500,000 comparisons for 1,000 players.
        const bool repeated = std::ranges::any_of(players, [&](const Player& p) { return p.login == player->login; });
        if (repeated) return fail("user " + std::to_string(i + 1) + ": the login `" + player->login + "` is given twice");
        players.push_back(std::move(*player));
    }
    return players;
}

std::expected<void, std::string> write_users_file(const std::filesystem::path& path, const std::vector<Player>& players) {
    Json list = Json::array();
    for (const Player& player : players) list.push_back(to_json(player));
    // dump() throws on text that is not UTF-8, so the logins must have passed login_problem before
    // they come here.
    const std::string text = Json{{"users", std::move(list)}}.dump(2) + "\n";
    auto written = platform::replace_file_atomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return std::unexpected("cannot write " + path.string() + ": " + written.error().message);
    return {};
}

}  // namespace quill::server
