#pragma once
// An owned OpenSSL cipher context.

#include <memory>

#include <openssl/evp.h>

namespace quill::crypto {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

}  // namespace quill::crypto
