#pragma once

#include <cstdint>
#include <optional>

namespace quill::rest {

// Megabytes of memory to give the game on a machine with `total_bytes` of physical memory: 30% of
// the whole megabytes, rounded down, within 2048..6144; 2048 when the total is unknown.
std::uint64_t recommended_ram_mb(std::optional<std::uint64_t> total_bytes);

}  // namespace quill::rest
