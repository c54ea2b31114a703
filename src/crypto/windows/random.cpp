/*
 * Fills a buffer from the system's preferred random generator, in pieces that fit a 32-bit length;
 * a count of zero returns an empty vector without any call.
 */
#include "crypto/random.hpp"

#include <algorithm>

#include "crypto/windows/cng.hpp"

namespace quill::crypto {

Result<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t at = 0; at < count;) {
        const std::size_t take = std::min(count - at, cng::kMaxLength);
        // The null algorithm handle is valid only together with BCRYPT_USE_SYSTEM_PREFERRED_RNG.
        if (!cng::ok(::BCryptGenRandom(nullptr, bytes.data() + at, static_cast<ULONG>(take),
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            return fail(ErrorKind::Library, "the secure random source is not available");
        }
        at += take;
    }
    return bytes;
}

}  // namespace quill::crypto
