/*
 * Seals and opens AES-256-GCM messages laid out as ciphertext followed by a 16-byte tag. Both
 * directions set up the cipher, fix the nonce length, load key and nonce, then process the data in
 * one update. Sealing reads the tag after the final step, whereas opening must supply it before
 * that step, where it is verified.
 */
#include "crypto/aes_gcm.hpp"

#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "crypto/openssl/cipher_context.hpp"

namespace quill::crypto {
namespace {

// The one error for each failure in aes256_gcm_open, library failures included, so callers cannot
// tell the causes apart.
std::unexpected<Error> decrypt_error() { return fail(ErrorKind::InvalidData, "Error"); }

}  // namespace

Result<std::vector<std::uint8_t>> aes256_gcm_seal(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> plaintext) {
    // The update call takes its length as an int, so a larger size would not survive the cast.
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX)) return fail(ErrorKind::InvalidInput, "plaintext too long");
    std::vector<std::uint8_t> out(plaintext.size() + kGcmTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The tag exists only once the final call has succeeded. It is written right
    // behind the ciphertext, so 5 plaintext bytes give 21 bytes with the tag at offset 5.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(), static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &final_written) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                            out.data() + plaintext.size()) != 1) {
        return fail(ErrorKind::Library, "AES-256-GCM failed");
    }
    return out;
}

Result<std::vector<std::uint8_t>> aes256_gcm_open(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> sealed) {
    // The short-input test comes first, because the subtraction after it would wrap around for
    // fewer than 16 bytes.
    if (sealed.size() < kGcmTagSize || sealed.size() - kGcmTagSize > static_cast<std::size_t>(INT_MAX)) {
        return decrypt_error();
    }
    const auto ciphertext = sealed.first(sealed.size() - kGcmTagSize);
    std::array<std::uint8_t, kGcmTagSize> tag{};
    std::copy(sealed.end() - kGcmTagSize, sealed.end(), tag.begin());
    // One spare byte so that an empty plaintext still has a valid output pointer.
    std::vector<std::uint8_t> out(ciphertext.size() + 1);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    // The update already writes plaintext that is not yet authenticated; only the final call
    // compares the tag, so out must not be used unless the whole chain succeeds.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &written, ciphertext.data(), static_cast<int>(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &final_written) != 1) {
        return decrypt_error();
    }
    // Drops the spare byte, so a sealed input of exactly 16 bytes opens to an empty vector.
    out.resize(ciphertext.size());
    return out;
}

}  // namespace quill::crypto
