/*
 * Implements the test key pair on Windows CNG. generate opens the RSA provider, creates and
 * finalizes a key, and hands both handles to a CngKey, which then exports the public half or
 * decrypts with the private one. Owning pointers release the handles on every path, and a negative
 * status from CNG counts as failure.
 */
#include "crypto/test_rsa_key.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <type_traits>

#include "crypto/test_der.hpp"

namespace quill::crypto_test {
namespace {

struct AlgorithmClose {
    void operator()(BCRYPT_ALG_HANDLE h) const { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct KeyDestroy {
    void operator()(BCRYPT_KEY_HANDLE h) const { ::BCryptDestroyKey(h); }
};
using Algorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmClose>;
using Key = std::unique_ptr<std::remove_pointer_t<BCRYPT_KEY_HANDLE>, KeyDestroy>;

class CngKey final : public TestRsaKey {
public:
    CngKey(Algorithm algorithm, Key key) : algorithm_(std::move(algorithm)), key_(std::move(key)) {}

    // CNG exports the public half as a BCRYPT_RSAKEY_BLOB; the DER is built from its numbers.
    std::vector<std::uint8_t> public_der() const override {
        // The first call, with no buffer, only reports the size; the second fills a buffer of that
        // size.
        ULONG size = 0;
        if (::BCryptExportKey(key_.get(), nullptr, BCRYPT_RSAPUBLIC_BLOB, nullptr, 0, &size, 0) < 0) return {};
        Bytes blob(size);
        if (::BCryptExportKey(key_.get(), nullptr, BCRYPT_RSAPUBLIC_BLOB, blob.data(), size, &size, 0) < 0) return {};
        BCRYPT_RSAKEY_BLOB header;
        // Copied out rather than cast, so the byte buffer needs no particular alignment.
        std::memcpy(&header, blob.data(), sizeof header);
        // The blob holds the header, then the exponent, then the modulus. Both numbers are
        // big-endian, as der_integer expects, so no bytes are reversed.
        const auto exponent = std::span(blob).subspan(sizeof header, header.cbPublicExp);
        const auto modulus = std::span(blob).subspan(sizeof header + header.cbPublicExp, header.cbModulus);
        return spki(concat({kRsaEncryptionOid, kDerNull}), rsa_public_key(der_integer(modulus), der_integer(exponent)));
    }

    std::optional<std::vector<std::uint8_t>> decrypt_pkcs1(std::span<const std::uint8_t> ciphertext) const override {
        // The message is shorter than its ciphertext, so this size is enough; written then gives
        // the real length.
        std::vector<std::uint8_t> out(ciphertext.size());
        ULONG written = 0;
        if (::BCryptDecrypt(key_.get(), const_cast<PUCHAR>(ciphertext.data()), static_cast<ULONG>(ciphertext.size()),
                            nullptr, nullptr, 0, out.data(), static_cast<ULONG>(out.size()), &written,
                            BCRYPT_PAD_PKCS1) < 0) {
            return std::nullopt;
        }
        out.resize(written);
        return out;
    }

private:
    // Declared before key_, so that it is destroyed after it: the key goes first, then the
    // provider it came from.
    Algorithm algorithm_;
    Key key_;
};

}  // namespace

std::unique_ptr<TestRsaKey> TestRsaKey::generate(unsigned bits) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_RSA_ALGORITHM, nullptr, 0) < 0) return nullptr;
    Algorithm owned(algorithm);
    BCRYPT_KEY_HANDLE key = nullptr;
    if (::BCryptGenerateKeyPair(algorithm, &key, bits, 0) < 0) return nullptr;
    Key owned_key(key);
    // A generated pair cannot be used until it is finalized. owned_key already holds it, so a
    // failure here still destroys it.
    if (::BCryptFinalizeKeyPair(key, 0) < 0) return nullptr;
    return std::make_unique<CngKey>(std::move(owned), std::move(owned_key));
}

}  // namespace quill::crypto_test
