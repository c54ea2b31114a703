/*
 * Turns a byte count into a bounded megabyte figure, with a floor for an unknown total.
 */
#include "rest/recommended_ram.hpp"

#include <algorithm>

namespace quill::rest {

std::uint64_t recommended_ram_mb(std::optional<std::uint64_t> total_bytes) {
    constexpr std::uint64_t kLeast = 2048;
    constexpr std::uint64_t kMost = 6144;
    if (!total_bytes) return kLeast;
    const std::uint64_t megabytes = *total_bytes / 1048576;
    // 16 GiB is 16384 here and gives 4915.
    const auto share = static_cast<std::uint64_t>(static_cast<double>(megabytes) * 0.3);
    return std::clamp(share, kLeast, kMost);
}

}  // namespace quill::rest
