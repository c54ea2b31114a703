/*
 * Computes one SHA-256 digest over a list of byte spans with a single OpenSSL context, freed on
 * each return path.
 */
#include "crypto/sha256.hpp"

#include <memory>

#include <openssl/evp.h>

namespace quill::crypto {
namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

Result<Sha256Digest> sha256(std::span<const std::span<const std::uint8_t>> parts) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return fail(ErrorKind::Library, "SHA-256 is not available");
    }
    // The parts are hashed as if joined, without separators or lengths: "ab" and "c" give the same
    // digest as "abc". An empty list gives the digest of empty input.
    for (const auto part : parts) {
        if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) return fail(ErrorKind::Library, "SHA-256 failed");
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        return fail(ErrorKind::Library, "SHA-256 failed");
    }
    return digest;
}

}  // namespace quill::crypto
