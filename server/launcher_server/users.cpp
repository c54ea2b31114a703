/*
 * Reads, checks and rewrites the JSON list of users. Loading turns each entry into a User through
 * user_from_json, and the first malformed entry fails the whole load. Adding a user starts from
 * the same load, changes or appends one entry in memory and writes the full list back through
 * to_json, so what to_json produces must satisfy user_from_json at the next load. Nothing is
 * cached between calls: the file holds the only lasting state.
 */
#include "users.hpp"

#include <algorithm>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "crypto/random.hpp"
#include "json_file.hpp"
#include "platform/files.hpp"

namespace quill::server {
namespace {

// to_json writes this name and user_from_json accepts no other, so changing it makes existing
// files fail to load.
constexpr std::string_view kScheme = "pbkdf2-sha256";

// Returns nothing for an acceptable login. It runs both on loaded entries and on new ones, so
// add_user cannot write a login that load_users would refuse.
std::optional<std::string> login_problem(std::string_view login) {
    if (login.empty()) return "the login is empty";
    if (login.size() > kMaxLogin) return "the login is longer than " + std::to_string(kMaxLogin) + " bytes";
    if (auto bad = utf8_error(login)) return "the login is not UTF-8: " + *bad;
    for (const char c : login) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass for
        // control characters below 0x20. As unsigned, the bytes of "é" are 195 and 169 and are let
        // through.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return std::string("the login contains a control character");
    }
    return std::nullopt;
}

// Hyphens are required at offsets 8, 13, 18 and 23, and the other characters are gathered as
// digits. A full 36 characters leave 32 digits, which make 16 bytes.
std::expected<stream::Uuid, std::string> parse_uuid(std::string_view text) {
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::unexpected(std::string("not a hyphenated UUID"));
        } else {
            digits += text[i];
        }
    }
    auto bytes = from_hex(digits);
    // Text that ends early may never have reached a hyphen position, so the length is checked as
    // well. The byte count must be certain before the copy into the fixed-size UUID.
    if (text.size() != 36 || !bytes || bytes->size() != 16) return std::unexpected(std::string("not a hyphenated UUID"));
    stream::Uuid uuid{};
    std::ranges::copy(*bytes, uuid.begin());
    return uuid;
}

// Checks the members one after another and reports the first problem, without the entry's
// position, which load_users puts in front.
std::expected<User, std::string> user_from_json(const Json& entry) {
    if (!entry.is_object()) return std::unexpected(std::string("not an object"));
    // Gives a null pointer for an absent member, because operator[] on a const Json must not be
    // used with a missing key. The checks on `p` below call contains() first for the same reason.
    const auto member = [&](const char* name) -> const Json* {
        const auto it = entry.find(name);
        return it == entry.end() ? nullptr : &*it;
    };
    const Json* login = member("login");
    const Json* uuid = member("uuid");
    const Json* lib_access = member("lib_access");
    const Json* password = member("password");
    if (login == nullptr || !login->is_string()) return std::unexpected(std::string("`login` must be a string"));
    User user;
    user.login = login->get<std::string>();
    if (auto problem = login_problem(user.login)) return std::unexpected(*problem);
    if (uuid == nullptr || !uuid->is_string()) return std::unexpected(std::string("`uuid` must be a string"));
    auto parsed_uuid = parse_uuid(uuid->get<std::string>());
    if (!parsed_uuid) return std::unexpected("`uuid`: " + parsed_uuid.error());
    user.uuid = *parsed_uuid;
    if (lib_access == nullptr || !lib_access->is_boolean()) return std::unexpected(std::string("`lib_access` must be true or false"));
    user.lib_access = lib_access->get<bool>();
    if (password == nullptr || !password->is_object()) return std::unexpected(std::string("`password` must be an object"));
    const Json& p = *password;
    if (!p.contains("scheme") || p["scheme"] != kScheme) {
        return std::unexpected("`password.scheme` must be \"" + std::string(kScheme) + "\"");
    }
    // The range is checked on the 64-bit value, before it is narrowed to 32 bits: 4294967297 would
    // otherwise turn into 1. is_number_unsigned already rules out negative and fractional numbers.
    if (!p.contains("iterations") || !p["iterations"].is_number_unsigned() || p["iterations"].get<std::uint64_t>() == 0 ||
        p["iterations"].get<std::uint64_t>() > 0x7FFFFFFF) {
        return std::unexpected(std::string("`password.iterations` must be a whole number from 1 to 2147483647"));
    }
    user.password.iterations = p["iterations"].get<std::uint32_t>();
    // An `exact` of 0 accepts any length except empty; another value is the required number of
    // bytes.
    const auto hex_member = [&](const char* name, std::size_t exact) -> std::expected<std::vector<std::uint8_t>, std::string> {
        const std::string where = "`password." + std::string(name) + "`";
        if (!p.contains(name) || !p[name].is_string()) return std::unexpected(where + " must be a string of hexadecimal digits");
        auto bytes = from_hex(p[name].get<std::string>());
        if (!bytes || bytes->empty() || (exact != 0 && bytes->size() != exact)) {
            return std::unexpected(where + " must be " + (exact != 0 ? std::to_string(exact) + " bytes" : "some bytes") +
                                   " in hexadecimal digits");
        }
        return bytes;
    };
    auto salt = hex_member("salt", 0);
    if (!salt) return std::unexpected(salt.error());
    // The salt may have any length, but the hash must be 32 bytes, the size of a SHA-256 result.
    auto hash = hex_member("hash", 32);
    if (!hash) return std::unexpected(hash.error());
    user.password.salt = std::move(*salt);
    user.password.hash = std::move(*hash);
    return user;
}

Json to_json(const User& user) {
    return Json{{"login", user.login},
                {"uuid", stream::uuid_to_string(user.uuid)},
                {"lib_access", user.lib_access},
                {"password",
                 Json{{"scheme", kScheme},
                      {"iterations", user.password.iterations},
                      {"salt", to_hex(user.password.salt)},
                      {"hash", to_hex(user.password.hash)}}}};
}

// Sixteen random bytes with six bits overwritten to mark the kind of UUID. A byte 0xFF becomes
// 0x4F at index 6 and 0xBF at index 8, so the other 122 bits stay random.
std::expected<stream::Uuid, std::string> random_uuid() {
    auto bytes = crypto::random_bytes(16);
    if (!bytes) return std::unexpected(bytes.error().message);
    stream::Uuid uuid{};
    std::ranges::copy(*bytes, uuid.begin());
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4: random
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

}  // namespace

std::filesystem::path users_file(const std::filesystem::path& data_dir) { return data_dir / "users.json"; }

std::expected<std::vector<User>, std::string> load_users(const std::filesystem::path& data_dir) {
    const auto path = users_file(data_dir);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::vector<User>{};
    const auto fail = [&](const std::string& problem) { return std::unexpected(path.string() + ": " + problem); };
    auto json = read_json_file(path);
    if (!json) return fail(json.error());
    if (!json->is_object() || !json->contains("users") || !(*json)["users"].is_array()) {
        return fail("expected an object with a `users` list");
    }
    std::vector<User> users;
    for (std::size_t i = 0; i < (*json)["users"].size(); ++i) {
        auto user = user_from_json((*json)["users"][i]);
        // Entries are counted from 1 in messages, so the one at index 0 is called user 1.
        if (!user) return fail("user " + std::to_string(i + 1) + ": " + user.error());
        // Each login is compared with those loaded before it. Logins must be unique because
        // add_user changes only the first match.
        const bool repeated = std::ranges::any_of(users, [&](const User& u) { return u.login == user->login; });
        if (repeated) return fail("user " + std::to_string(i + 1) + ": the login `" + user->login + "` is given twice");
        users.push_back(std::move(*user));
    }
    return users;
}

PasswordHash decoy_hash(std::span<const User> users) {
    const std::uint32_t iterations = users.empty() ? kPasswordIterations : users.front().password.iterations;
    // Only the iteration count follows the users. The hash has the 32 bytes that user_from_json
    // demands of a real one.
    return PasswordHash{iterations, std::vector<std::uint8_t>(16, 0x5A), std::vector<std::uint8_t>(32, 0)};
}

std::expected<AddedUser, std::string> add_user(const std::filesystem::path& data_dir, std::string_view login,
                                               std::string_view password, std::optional<bool> lib_access,
                                               std::uint32_t iterations) {
    if (auto problem = login_problem(login)) return std::unexpected(*problem);
    if (password.empty()) return std::unexpected(std::string("the password is empty"));
    if (password.size() > kMaxPassword) {
        return std::unexpected("the password is longer than " + std::to_string(kMaxPassword) +
                               " bytes, more than the launcher can send");
    }
    // A file that exists but does not load stops the call here, before anything is written, so a
    // damaged users file is not replaced by a shorter list.
    auto users = load_users(data_dir);
    if (!users) return std::unexpected(users.error());

    // Hashing comes before any change to the list, and the write comes last, so a failure on the
    // way leaves the file as it was.
    auto hash = hash_password(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), iterations);
    if (!hash) return std::unexpected(hash.error());

    AddedUser added;
    auto it = std::ranges::find(*users, login, &User::login);
    if (it == users->end()) {
        auto uuid = random_uuid();
        if (!uuid) return std::unexpected(uuid.error());
        // insert() may move the vector's storage, so `it` is taken from its result. The password
        // is still empty here and is filled in below, for new and existing users alike.
        it = users->insert(users->end(), User{std::string(login), *uuid, false, {}});
        added.created = true;
    }
    it->password = std::move(*hash);
    // Without a value, an existing user keeps their access and a new one keeps the false given
    // above.
    if (lib_access) it->lib_access = *lib_access;
    added.user = *it;

    // The whole file is rebuilt from the User fields, so a member that User does not hold is lost
    // for every user in it, not just the changed one.
    Json list = Json::array();
    for (const User& user : *users) list.push_back(to_json(user));
    // dump() throws on text that is not UTF-8; login_problem has already ruled that out for each
    // login in the list.
    const std::string text = Json{{"users", std::move(list)}}.dump(2) + "\n";
    const auto path = users_file(data_dir);
    auto written = platform::replace_file_atomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) return std::unexpected("cannot write " + path.string() + ": " + written.error().message);
    return added;
}

}  // namespace quill::server
