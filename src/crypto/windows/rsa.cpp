/*
 * Encrypts and verifies with RSA public keys through CNG. Both operations first turn the
 * big-endian magnitudes into a CNG key with import_public_key, which also yields the modulus
 * length that bounds the message and fixes the size of ciphertext and signature. Verification
 * hashes the message itself and hands CNG only the digest. Parsing goes to read_rsa_spki and uses
 * no CNG call.
 */
#include "crypto/rsa.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/sha256.hpp"
#include "crypto/windows/cng.hpp"
#include "crypto/windows/spki_der.hpp"

namespace quill::crypto {
namespace {

// PKCS#1 v1.5 encryption spends two leading bytes, at least eight padding bytes and a zero
// separator. A 256-byte modulus thus leaves room for 245 message bytes.
constexpr std::size_t kPkcs1Overhead = 11;

// Input of nothing but zeros gives an empty span, which import_public_key refuses.
std::span<const std::uint8_t> without_leading_zeros(std::span<const std::uint8_t> bytes) {
    const auto first = std::ranges::find_if(bytes, [](std::uint8_t b) { return b != 0; });
    return bytes.subspan(static_cast<std::size_t>(first - bytes.begin()));
}

// A CNG public key of `key`, with the modulus length in bytes (CNG under Wine cannot report it).
struct PublicKey {
    // Declared before `key`, so the key is destroyed first and the provider closed after it.
    cng::Algorithm algorithm;
    cng::Key key;
    std::size_t modulus_bytes = 0;
};

// Leading zeros go first because modulus_bytes is compared with signature lengths: a 256-byte
// modulus stored with an extra zero byte would otherwise count as 257.
std::optional<PublicKey> import_public_key(const RsaPublicKey& key) {
    const auto modulus = without_leading_zeros(key.modulus);
    const auto exponent = without_leading_zeros(key.exponent);
    // The upper bound keeps the bit length and the blob's 32-bit size fields from overflowing; the
    // non-empty check makes modulus[0] readable below.
    if (modulus.empty() || exponent.empty() || modulus.size() > cng::kMaxLength / 16) return std::nullopt;

    // BCRYPT_RSAKEY_BLOB, then the exponent and the modulus, both big-endian.
    std::vector<std::uint8_t> blob(sizeof(BCRYPT_RSAKEY_BLOB) + exponent.size() + modulus.size());
    BCRYPT_RSAKEY_BLOB header{};
    header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
    // Exact bits, not whole bytes: 256 bytes starting with 0x80 give 8 * 255 + 8 = 2048, while a
    // first byte of 0x01 gives 2041.
    header.BitLength = static_cast<ULONG>(8 * (modulus.size() - 1) + std::bit_width(modulus[0]));
    header.cbPublicExp = static_cast<ULONG>(exponent.size());
    header.cbModulus = static_cast<ULONG>(modulus.size());
    std::memcpy(blob.data(), &header, sizeof header);
    std::ranges::copy(exponent, blob.begin() + sizeof header);
    std::ranges::copy(modulus, blob.begin() + static_cast<std::ptrdiff_t>(sizeof header + exponent.size()));

    PublicKey out;
    out.algorithm = cng::open_algorithm(BCRYPT_RSA_ALGORITHM);
    if (!out.algorithm) return std::nullopt;
    BCRYPT_KEY_HANDLE raw = nullptr;
    if (!cng::ok(::BCryptImportKeyPair(out.algorithm.get(), nullptr, BCRYPT_RSAPUBLIC_BLOB, &raw, blob.data(),
                                       static_cast<ULONG>(blob.size()), 0))) {
        return std::nullopt;
    }
    out.key = cng::Key(raw);
    out.modulus_bytes = modulus.size();
    return out;
}

}  // namespace

std::optional<RsaPublicKey> parse_rsa_public_key_der(std::span<const std::uint8_t> der) { return read_rsa_spki(der); }

Result<std::vector<std::uint8_t>> rsa_encrypt_pkcs1(const RsaPublicKey& key,
                                                                         std::span<const std::uint8_t> message) {
    const auto imported = import_public_key(key);
    if (!imported) return fail(ErrorKind::InvalidData, "unusable RSA public key");
    // Checked here rather than left to CNG, so that the limit is the same on every system.
    if (message.size() + kPkcs1Overhead > imported->modulus_bytes) {
        return fail(ErrorKind::Library, "RSA encryption failed");
    }
    // The ciphertext is as long as the modulus whatever the message length, so a different
    // `written` is treated as failure.
    std::vector<std::uint8_t> out(imported->modulus_bytes);
    ULONG written = 0;
    if (!cng::ok(::BCryptEncrypt(imported->key.get(), cng::input(message), static_cast<ULONG>(message.size()), nullptr,
                                 nullptr, 0, out.data(), static_cast<ULONG>(out.size()), &written, BCRYPT_PAD_PKCS1)) ||
        written != out.size()) {
        return fail(ErrorKind::Library, "RSA encryption failed");
    }
    return out;
}

bool rsa_verify_sha256(const RsaPublicKey& key, std::span<const std::uint8_t> message,
                       std::span<const std::uint8_t> signature) {
    const auto imported = import_public_key(key);
    // A signature is exactly as long as the modulus; other lengths are refused before CNG sees them.
    if (!imported || signature.size() != imported->modulus_bytes) return false;
    const std::span<const std::uint8_t> parts[]{message};
    auto digest = sha256(parts);
    if (!digest) return false;
    // Names the hash whose identifier PKCS#1 v1.5 places beside the digest; a signature made over
    // another hash does not verify.
    BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
    // A mismatch and a CNG error both come back as false.
    return cng::ok(::BCryptVerifySignature(imported->key.get(), &padding, digest->data(),
                                           static_cast<ULONG>(digest->size()), cng::input(signature),
                                           static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1));
}

}  // namespace quill::crypto
