/*
 * Provides MD5 through OpenSSL, either in one call or piecewise with Md5Hasher, whose callers run
 * begin, any number of updates, then finish. The hasher keeps one digest context for its lifetime
 * and begin resets it.
 */
#include "crypto/md5.hpp"

#include <openssl/evp.h>

#include <memory>

namespace quill::crypto {

Result<Md5Digest> md5(std::span<const std::uint8_t> data) {
    Md5Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != digest.size()) {
        return fail(ErrorKind::Library, "MD5 is not available");
    }
    return digest;
}

// Keeps the OpenSSL type out of the header; the context is freed together with the hasher.
struct Md5Hasher::Context {
    struct Free {
        void operator()(EVP_MD_CTX* owned) const { EVP_MD_CTX_free(owned); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx{EVP_MD_CTX_new()};
};

Md5Hasher::Md5Hasher() : context_(std::make_unique<Context>()) {}
Md5Hasher::Md5Hasher(Md5Hasher&&) noexcept = default;
Md5Hasher& Md5Hasher::operator=(Md5Hasher&&) noexcept = default;
// Defined here because unique_ptr can destroy a Context only where that type is complete.
Md5Hasher::~Md5Hasher() = default;

// Also catches a failed context allocation, which the constructor does not report.
bool Md5Hasher::begin() { return context_->ctx && EVP_DigestInit_ex(context_->ctx.get(), EVP_md5(), nullptr) == 1; }

bool Md5Hasher::update(std::span<const std::uint8_t> data) {
    return EVP_DigestUpdate(context_->ctx.get(), data.data(), data.size()) == 1;
}

Result<Md5Digest> Md5Hasher::finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx.get(), digest.data(), &length) != 1 || length != digest.size()) {
        return fail(ErrorKind::Library, "MD5 is not available");
    }
    return digest;
}

}  // namespace quill::crypto
