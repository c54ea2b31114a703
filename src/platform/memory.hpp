#pragma once

#include <cstdint>

#include "common/io_error.hpp"

namespace quill::platform {

// The machine's total physical memory in bytes.
IoResult<std::uint64_t> total_physical_memory();

}  // namespace quill::platform
