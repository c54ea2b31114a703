/*
 * Loads an RSA private key through OpenSSL, copies its public half out as plain bytes and decrypts
 * with the private half. Copies of a ServerKey share one OpenSSL key, which is freed with the last
 * of them. Each decryption makes its own context, so calls keep no state from one another.
 */
#include "server_key.hpp"

#include <cstdio>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace quill::server {

// Defined here so that the header need not name the OpenSSL type. EVP_PKEY_free accepts null, so a
// failed load needs no special case.
struct ServerKey::Pkey {
    EVP_PKEY* key = nullptr;
    ~Pkey() { EVP_PKEY_free(key); }
};

namespace {

// Gives the number as big-endian bytes without leading zeros, so an exponent of 65537 becomes 01
// 00 01. Empty when the key lacks the parameter.
std::vector<std::uint8_t> bn_param(EVP_PKEY* key, const char* name) {
    // Starts as null so that OpenSSL allocates the number, which this function must then free.
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    return out;
}

}  // namespace

std::expected<ServerKey, std::string> ServerKey::load_pem(const std::filesystem::path& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::unexpected("cannot open private key " + path.string());
    auto pkey = std::make_shared<Pkey>();
    pkey->key = PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr);
    if (pkey->key == nullptr || EVP_PKEY_get_base_id(pkey->key) != EVP_PKEY_RSA) {
        return std::unexpected("not an RSA private key: " + path.string());
    }
    ServerKey key;
    key.public_key_ = {bn_param(pkey->key, OSSL_PKEY_PARAM_RSA_N), bn_param(pkey->key, OSSL_PKEY_PARAM_RSA_E)};
    key.pkey_ = std::move(pkey);
    return key;
}

std::expected<std::vector<std::uint8_t>, std::string> ServerKey::decrypt(std::span<const std::uint8_t> ciphertext) const {
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> ctx(EVP_PKEY_CTX_new(pkey_->key, nullptr), &EVP_PKEY_CTX_free);
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &length, ciphertext.data(), ciphertext.size()) != 1) {
        return std::unexpected(std::string("decryption failed"));
    }
    // The first call only reported an upper bound, 256 bytes for a 2048-bit key. The second sets
    // the true length, so a 20-byte message is cut back to 20.
    std::vector<std::uint8_t> plain(length);
    if (EVP_PKEY_decrypt(ctx.get(), plain.data(), &length, ciphertext.data(), ciphertext.size()) != 1) {
        return std::unexpected(std::string("decryption failed"));
    }
    plain.resize(length);
    return plain;
}

}  // namespace quill::server
