/*
 * Runs AES-256-CTR through OpenSSL over a whole buffer, after refusing counters that would
 * overflow.
 */
#include "crypto/aes_ctr.hpp"
#include "crypto/counter_block.hpp"

#include <memory>

#include <openssl/evp.h>

#include "crypto/openssl/cipher_context.hpp"

namespace quill::crypto {

Result<std::vector<std::uint8_t>> aes256_ctr(const Aes256Key& key, const CounterBlock& initial,
                                             std::span<const std::uint8_t> data) {
    // Rounds up, as a partial block still uses a counter value: 17 bytes give 32 / 16 = 2 blocks,
    // 0 bytes give none.
    const std::uint64_t blocks = (data.size() + 15) / 16;
    // OpenSSL itself would wrap silently. An initial block of sixteen 0xFF bytes is refused for
    // even one byte of data.
    if (counter_would_wrap(initial, blocks)) return fail(ErrorKind::InvalidInput, "counter would wrap within the data");
    std::vector<std::uint8_t> out(data.size());
    if (data.empty()) return out;

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.data(), initial.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &final_written) != 1) {
        return fail(ErrorKind::Library, "AES-256-CTR failed");
    }
    return out;
}

}  // namespace quill::crypto
