/*
 * Implements the test key pair on OpenSSL's EVP interface. generate makes the key in one call and
 * passes it to an OpensslKey, which owns it, encodes its public half and decrypts with its private
 * half through a context made for each call.
 */
#include "crypto/test_rsa_key.hpp"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace quill::crypto_test {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};

class OpensslKey final : public TestRsaKey {
public:
    // Takes ownership of key, which is freed with this object.
    explicit OpensslKey(EVP_PKEY* key) : key_(key) {}

    std::vector<std::uint8_t> public_der() const override {
        // With a null output this only measures the encoding.
        const int length = i2d_PUBKEY(key_.get(), nullptr);
        if (length <= 0) return {};
        std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
        // i2d_PUBKEY moves the pointer it is given past the written bytes, so it gets a copy and
        // der keeps its start.
        unsigned char* at = der.data();
        i2d_PUBKEY(key_.get(), &at);
        return der;
    }

    std::optional<std::vector<std::uint8_t>> decrypt_pkcs1(std::span<const std::uint8_t> ciphertext) const override {
        std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
        // Goes in as the buffer's capacity and comes back as the message's length, hence the
        // resize below.
        std::size_t length = static_cast<std::size_t>(EVP_PKEY_get_size(key_.get()));
        std::vector<std::uint8_t> out(length);
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_decrypt(ctx.get(), out.data(), &length, ciphertext.data(), ciphertext.size()) != 1) {
            return std::nullopt;
        }
        out.resize(length);
        return out;
    }

private:
    std::unique_ptr<EVP_PKEY, PkeyFree> key_;
};

}  // namespace

std::unique_ptr<TestRsaKey> TestRsaKey::generate(unsigned bits) {
    EVP_PKEY* key = EVP_RSA_gen(bits);
    if (key == nullptr) return nullptr;
    return std::make_unique<OpensslKey>(key);
}

}  // namespace quill::crypto_test
