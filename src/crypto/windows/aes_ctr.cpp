#include "crypto/aes_ctr.hpp"

#include <algorithm>

#include "crypto/counter_block.hpp"
#include "crypto/windows/cng.hpp"

namespace quill::crypto {
namespace {

// CNG has no counter mode: the key stream is AES-ECB over the successive counter blocks. They are
// enciphered a batch at a time, so a large input costs a few calls rather than one per block.
constexpr std::size_t kBatchBlocks = 4096;

}  // namespace

Result<std::vector<std::uint8_t>> aes256_ctr(const Aes256Key& key, const CounterBlock& initial,
                                             std::span<const std::uint8_t> data) {
    const std::uint64_t blocks = (data.size() + 15) / 16;
    if (counter_would_wrap(initial, blocks)) return fail(ErrorKind::InvalidInput, "counter would wrap within the data");
    std::vector<std::uint8_t> out(data.begin(), data.end());
    if (data.empty()) return out;

    const cng::Algorithm aes = cng::open_algorithm(BCRYPT_AES_ALGORITHM, BCRYPT_CHAIN_MODE_ECB);
    const cng::Key aes_key = aes ? cng::symmetric_key(aes.get(), key) : nullptr;
    if (!aes_key) return fail(ErrorKind::Library, "AES-256-CTR failed");

    CounterBlock counter = initial;
    std::vector<std::uint8_t> stream(std::min<std::uint64_t>(blocks, kBatchBlocks) * 16);
    for (std::size_t at = 0; at < out.size(); at += stream.size()) {
        const std::size_t piece = std::min(stream.size(), out.size() - at);
        const std::size_t piece_blocks = (piece + 15) / 16;
        for (std::size_t b = 0; b < piece_blocks; ++b) {
            std::copy(counter.begin(), counter.end(), stream.begin() + static_cast<std::ptrdiff_t>(b * 16));
            increment_counter(counter);
        }
        const auto length = static_cast<ULONG>(piece_blocks * 16);
        ULONG written = 0;
        if (!cng::ok(::BCryptEncrypt(aes_key.get(), stream.data(), length, nullptr, nullptr, 0, stream.data(), length,
                                     &written, 0)) ||
            written != length) {
            return fail(ErrorKind::Library, "AES-256-CTR failed");
        }
        for (std::size_t i = 0; i < piece; ++i) out[at + i] ^= stream[i];
    }
    return out;
}

}  // namespace quill::crypto
