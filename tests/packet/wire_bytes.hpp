/*
 * Turns numbers and text into new byte vectors that join puts together in argument order, so a
 * whole answer can be written as one nested expression.
 */
#pragma once
// Building blocks for scripted server answers.

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string_view>
#include <vector>

#include "support/test_stream.hpp"  // kHandshakeLength

namespace quill::test {

using WireBytes = std::vector<std::uint8_t>;

inline WireBytes join(std::initializer_list<WireBytes> parts) {
    WireBytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// n pseudo-random bytes, the same for the same seed.
inline WireBytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    WireBytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

inline WireBytes raw(std::string_view s) { return WireBytes(s.begin(), s.end()); }

inline WireBytes varint(std::uint32_t n) {
    WireBytes out;
    // Low seven bits go first, with the top bit set while more follow: 300 gives 0xAC 0x02, and 0
    // still gives one byte.
    while (n >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
    return out;
}

// The length counts bytes, not characters, so a two-byte UTF-8 letter has prefix 2.
inline WireBytes prefixed(std::string_view s) { return join({varint(static_cast<std::uint32_t>(s.size())), raw(s)}); }

// Most significant byte first: 25565 gives 00 00 63 DD.
inline WireBytes int32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The high half goes first to keep that order across all eight bytes.
inline WireBytes int64(std::uint64_t v) { return join({int32(static_cast<std::uint32_t>(v >> 32)), int32(static_cast<std::uint32_t>(v))}); }

}  // namespace quill::test
