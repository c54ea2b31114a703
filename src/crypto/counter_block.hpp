#pragma once
// The 16-byte counter block of AES-CTR as one 128-bit big-endian number; shared by both
// implementations so that they refuse exactly the same inputs.

#include <cstdint>

#include "crypto/aes_ctr.hpp"

namespace quill::crypto {

// True when initial + blocks, taken as 128-bit numbers, exceeds the largest 128-bit value: the
// counter is advanced once per block, the last advance included.
inline bool counter_would_wrap(const CounterBlock& initial, std::uint64_t blocks) {
    unsigned carry = 0;
    std::uint64_t add = blocks;
    for (int i = 15; i >= 0; --i) {
        const unsigned sum = initial[static_cast<std::size_t>(i)] + static_cast<unsigned>(add & 0xFF) + carry;
        carry = sum >> 8;
        add >>= 8;
    }
    return carry != 0;
}

// Adds one, carrying through all sixteen bytes.
inline void increment_counter(CounterBlock& block) {
    for (int i = 15; i >= 0; --i) {
        if (++block[static_cast<std::size_t>(i)] != 0) return;
    }
}

}  // namespace quill::crypto
