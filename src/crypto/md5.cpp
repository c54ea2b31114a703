/*
 * Computes the MD5 digest of one contiguous buffer in a single OpenSSL call, and reports a failure
 * as text.
 */
#include "crypto/md5.hpp"

#include <openssl/evp.h>

namespace quill::crypto {

std::expected<Md5Digest, std::string> md5(std::span<const std::uint8_t> data) {
    Md5Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 || length != digest.size()) {
        return std::unexpected(std::string("MD5 is not available"));
    }
    return digest;
}

}  // namespace quill::crypto
