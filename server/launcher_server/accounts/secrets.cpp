/*
 * Derives and checks salted password hashes, and makes random tokens and their digests.
 * hash_password and password_matches share the pbkdf2 helper: the first gives it a fresh salt, the
 * second the salt and iteration count kept with the stored hash, so hashes made at different
 * counts can all be checked. Token digests take no salt, so the same token gives the same digest
 * each time.
 */
#include "secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "crypto/random.hpp"

namespace quill::server {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kTokenBytes = 32;

std::expected<std::vector<std::uint8_t>, std::string> pbkdf2(std::span<const std::uint8_t> password,
                                                              std::span<const std::uint8_t> salt, std::uint32_t iterations) {
    // OpenSSL takes the count as an int, so a value above 2147483647 would turn negative in the
    // cast below.
    if (iterations == 0 || iterations > 0x7FFFFFFF) return std::unexpected(std::string("iteration count out of range"));
    std::vector<std::uint8_t> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        return std::unexpected(std::string("PBKDF2 is not available"));
    }
    return out;
}

}  // namespace

std::expected<PasswordHash, std::string> hash_password(std::span<const std::uint8_t> password, std::uint32_t iterations) {
    auto salt = crypto::random_bytes(kSaltBytes);
    if (!salt) return std::unexpected(salt.error().message);
    auto hash = pbkdf2(password, *salt, iterations);
    if (!hash) return std::unexpected(hash.error());
    return PasswordHash{iterations, std::move(*salt), std::move(*hash)};
}

bool password_matches(std::span<const std::uint8_t> password, const PasswordHash& stored) {
    auto hash = pbkdf2(password, stored.salt, stored.iterations);
    // The comparison reads as many bytes as the new hash has, so a shorter stored hash would be
    // read past its end.
    if (!hash || hash->size() != stored.hash.size()) return false;
    return CRYPTO_memcmp(hash->data(), stored.hash.data(), hash->size()) == 0;
}

std::expected<std::string, std::string> new_token() {
    auto bytes = crypto::random_bytes(kTokenBytes);
    if (!bytes) return std::unexpected(bytes.error().message);
    return to_hex(*bytes);
}

std::string token_digest(std::string_view text) {
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    // EVP_Digest sets this to 32 for SHA-256, and only that part of the larger buffer becomes the
    // 64 characters.
    unsigned int length = 0;
    // SHA-256 is part of every OpenSSL configuration, FIPS ones included.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return to_hex(std::span(digest, length));
}

PasswordHash decoy_hash(std::uint32_t iterations) {
    // The lengths match kSaltBytes and kHashBytes, so password_matches passes its length test and
    // goes on to the comparison. Change them together.
    return PasswordHash{iterations, std::vector<std::uint8_t>(16, 0x5A), std::vector<std::uint8_t>(32, 0)};
}

}  // namespace quill::server
