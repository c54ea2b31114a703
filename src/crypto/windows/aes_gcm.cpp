/*
 * Seals and opens data with AES-256-GCM, each in a single BCrypt call. The sealed form is the
 * ciphertext followed directly by the tag, so it is kGcmTagSize bytes longer than the plaintext.
 * Both directions open a provider and key for the call and describe the nonce and tag through
 * mode_info; no state survives between calls.
 */
#include "crypto/aes_gcm.hpp"

#include <climits>

#include "crypto/windows/cng.hpp"

namespace quill::crypto {
namespace {

std::unexpected<Error> decrypt_error() { return fail(ErrorKind::InvalidData, "Error"); }

// The provider goes back through `aes` so that it outlives the key. Callers declare `aes` first,
// and reverse destruction then releases the key before its provider.
cng::Key gcm_key(const Aes256Key& key, cng::Algorithm& aes) {
    aes = cng::open_algorithm(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_GCM);
    return aes ? cng::symmetric_key(aes.get(), key) : nullptr;
}

// The result only points at the nonce and tag, so both buffers must stay alive and in place until
// the BCrypt call returns.
BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode_info(const GcmNonce& nonce, std::uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce.data());
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(kGcmTagSize);
    return info;
}

}  // namespace

Result<std::vector<std::uint8_t>> aes256_gcm_seal(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> plaintext) {
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX)) return fail(ErrorKind::InvalidInput, "plaintext too long");
    std::vector<std::uint8_t> out(plaintext.size() + kGcmTagSize);
    cng::Algorithm aes;
    const cng::Key aes_key = gcm_key(key, aes);
    // CNG writes the tag right behind the ciphertext: for a 5-byte plaintext it starts at out[5].
    auto info = mode_info(nonce, out.data() + plaintext.size());
    const auto length = static_cast<ULONG>(plaintext.size());
    ULONG written = 0;
    if (!aes_key ||
        !cng::ok(::BCryptEncrypt(aes_key.get(), cng::input(plaintext), length, &info, nullptr, 0, out.data(), length,
                                 &written, 0)) ||
        written != length) {
        return fail(ErrorKind::Library, "AES-256-GCM failed");
    }
    return out;
}

Result<std::vector<std::uint8_t>> aes256_gcm_open(const Aes256Key& key, const GcmNonce& nonce,
                                                  std::span<const std::uint8_t> sealed) {
    // The first test keeps the subtraction from wrapping. Input of exactly kGcmTagSize bytes
    // passes and stands for an empty plaintext.
    if (sealed.size() < kGcmTagSize || sealed.size() - kGcmTagSize > static_cast<std::size_t>(INT_MAX)) {
        return decrypt_error();
    }
    const auto ciphertext = sealed.first(sealed.size() - kGcmTagSize);
    // The tag is copied because mode_info takes a writable pointer and `sealed` is const.
    std::array<std::uint8_t, kGcmTagSize> tag{};
    std::copy(sealed.end() - kGcmTagSize, sealed.end(), tag.begin());
    // One spare byte so that an empty plaintext still has a valid output pointer.
    std::vector<std::uint8_t> out(ciphertext.size() + 1);
    cng::Algorithm aes;
    const cng::Key aes_key = gcm_key(key, aes);
    auto info = mode_info(nonce, tag.data());
    const auto length = static_cast<ULONG>(ciphertext.size());
    ULONG written = 0;
    // A tag that does not verify (STATUS_AUTH_TAG_MISMATCH) and any other failure read the same.
    if (!aes_key ||
        !cng::ok(::BCryptDecrypt(aes_key.get(), cng::input(ciphertext), length, &info, nullptr, 0, out.data(), length,
                                 &written, 0)) ||
        written != length) {
        // Returning here drops `out`, so bytes whose tag did not verify never reach the caller.
        return decrypt_error();
    }
    out.resize(ciphertext.size());
    return out;
}

}  // namespace quill::crypto
