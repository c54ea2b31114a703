/*
 * Computes one SHA-256 digest over several byte ranges, opening a provider and hash object for
 * each call.
 */
#include "crypto/sha256.hpp"

#include "crypto/windows/cng.hpp"

namespace quill::crypto {

Result<Sha256Digest> sha256(std::span<const std::span<const std::uint8_t>> parts) {
    const cng::Algorithm algorithm = cng::open_algorithm(BCRYPT_SHA256_ALGORITHM);
    const cng::Hash hash = algorithm ? cng::create_hash(algorithm.get()) : nullptr;
    if (!hash) return fail(ErrorKind::Library, "SHA-256 is not available");
    // Boundaries between parts leave no trace in the digest: "ab" then "c" hashes the same as
    // "abc".
    for (const auto part : parts) {
        if (!cng::hash_data(hash.get(), part)) return fail(ErrorKind::Library, "SHA-256 failed");
    }
    Sha256Digest digest{};
    if (!cng::ok(::BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return fail(ErrorKind::Library, "SHA-256 failed");
    }
    return digest;
}

}  // namespace quill::crypto
