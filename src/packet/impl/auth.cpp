/*
 * Runs the three account exchanges with the server, each on a request it opens for itself. Fields
 * are written and statuses read in the fixed order the protocol sets, and the first failure
 * returns at once, so no later field is sent. Authorize and Refresh end by reading the same
 * profile reply, while Logout ends with its status.
 */
#include "packet/impl/auth.hpp"

#include <span>
#include <string>

#include "crypto/rsa.hpp"
#include "packet/impl/auth_reply.hpp"
#include "packet/impl/packet.hpp"
#include "stream/codec.hpp"

namespace quill::packet {
namespace {

// PKCS #1 v1.5 padding takes 11 bytes of the key's length.
constexpr std::size_t kPkcs1Overhead = 11;

// The key's length without leading zero bytes, which add nothing to the number: a modulus stored
// as 257 bytes with one zero in front counts as 256 and leaves 256 - 11 = 245 for the password.
std::size_t key_bytes(const crypto::RsaPublicKey& key) {
    std::size_t leading_zeros = 0;
    while (leading_zeros < key.modulus.size() && key.modulus[leading_zeros] == 0) ++leading_zeros;
    return key.modulus.size() - leading_zeros;
}

// The password's UTF-8 bytes sealed with the server's key. The texts name only sizes.
Result<std::vector<std::uint8_t>> seal_password(const crypto::RsaPublicKey& key, std::string_view password) {
    const std::size_t bytes = key_bytes(key);
    // The sizes are unsigned, so a key of 11 bytes or fewer would wrap round to a huge room
    // without this test; with no room only an empty password passes.
    const std::size_t room = bytes > kPkcs1Overhead ? bytes - kPkcs1Overhead : 0;
    // Counted in bytes, not characters: a Cyrillic letter takes two in UTF-8.
    if (password.size() > room) {
        return fail(ErrorKind::InvalidInput, "Password too long: at most " + std::to_string(room) + " bytes can be sent");
    }
    auto sealed = crypto::rsa_encrypt_pkcs1(
        key, std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
    if (!sealed) return fail(ErrorKind::InvalidInput, sealed.error().message);
    return std::move(*sealed);
}

}  // namespace

Result<PlayerProfile> try_authorize(const std::optional<stream::Stream>& stream, std::string_view username,
                                    std::string_view password) {
    auto connection = open_request(stream, RequestKind::Authorize);
    if (!connection) return std::unexpected(connection.error());
    // This first status comes before anything of the player's is sent, so a refusal here costs
    // neither login nor password.
    if (auto r = expect_status(connection->reader, ErrorKind::InvalidData,
                               "Превышено кол-во попыток авторизации. Попробуйте позже.");
        !r) {
        return std::unexpected(r.error());
    }
    if (auto r = stream::write_string(connection->writer, username, kMaxLogin); !r) return std::unexpected(r.error());
    // open_request succeeds only with a context that holds the server's key.
    auto sealed = seal_password(*stream->public_key, password);
    if (!sealed) return std::unexpected(sealed.error());
    if (auto r = stream::write_bytes(connection->writer, *sealed, stream::kMaxEncryptedField); !r) {
        return std::unexpected(r.error());
    }
    // The second status judges the login and password together. The profile follows only a
    // positive one, so it must be consumed before read_profile runs.
    if (auto r = expect_status(connection->reader, ErrorKind::InvalidData, "Неверный логин или пароль"); !r) {
        return std::unexpected(r.error());
    }
    return read_profile(connection->reader);
}

Result<PlayerProfile> try_refresh(const std::optional<stream::Stream>& stream, std::string_view refresh_token) {
    auto connection = open_request(stream, RequestKind::Refresh);
    if (!connection) return std::unexpected(connection.error());
    if (auto r = stream::write_string(connection->writer, refresh_token, kMaxRefreshToken); !r) {
        return std::unexpected(r.error());
    }
    // Unlike Authorize, this exchange has a single status, and it comes after the token.
    if (auto r = expect_status(connection->reader, ErrorKind::Other,
                               "Требуется авторизация, возможно ваш IP-адрес был изменен");
        !r) {
        return std::unexpected(r.error());
    }
    return read_profile(connection->reader);
}

Result<void> logout(const std::optional<stream::Stream>& stream, std::string_view access_token) {
    auto connection = open_request(stream, RequestKind::Logout);
    if (!connection) return std::unexpected(connection.error());
    if (auto r = stream::write_string(connection->writer, access_token, kMaxAccessToken); !r) {
        return std::unexpected(r.error());
    }
    return expect_status(connection->reader, ErrorKind::Other, "fail logout");
}

// Reduces the outcome of logout to a bool for callers that go on either way. The flush puts the
// line out at once instead of leaving it in the stream's buffer.
bool try_logout(const std::optional<stream::Stream>& stream, std::string_view access_token, std::ostream& errors) {
    auto done = logout(stream, access_token);
    if (!done) errors << ("Sign-out not confirmed: " + done.error().message + "\n") << std::flush;
    return done.has_value();
}

}  // namespace quill::packet
