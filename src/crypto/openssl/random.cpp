#include "crypto/random.hpp"

#include <climits>

#include <openssl/rand.h>

namespace quill::crypto {

Result<std::vector<std::uint8_t>> random_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // RAND_bytes takes an int; callers ask for a handful of bytes, never anywhere near INT_MAX.
    if (count > static_cast<std::size_t>(INT_MAX) || RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        return fail(ErrorKind::Library, "the secure random source is not available");
    }
    return bytes;
}

}  // namespace quill::crypto
