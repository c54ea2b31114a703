#pragma once

#include <cstdint>

#include "common/error.hpp"

namespace quill::platform {

// The machine's total physical memory in bytes.
Result<std::uint64_t> total_physical_memory();

}  // namespace quill::platform
