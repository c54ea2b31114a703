#pragma once

#include <cstdint>
#include <vector>

#include "quill_build_settings.hpp"
#include "stream/connection.hpp"

namespace quill::test {

// The handshake with a 2048-bit key: the masked magic, the modulus as a 257-byte big integer behind
// its two-byte length, and the kind.
inline constexpr std::size_t kHandshakeLength = 4 + 2 + 257 + 1;

// A key whose modulus has its top bit set, as every real RSA modulus does.
inline crypto::RsaPublicKey sample_key() {
    std::vector<std::uint8_t> modulus(256);
    for (std::size_t i = 0; i < modulus.size(); ++i) modulus[i] = static_cast<std::uint8_t>(0x80 | (i * 7));
    return crypto::RsaPublicKey{modulus, {0x01, 0x00, 0x01}};
}

inline stream::Stream stream_to(std::uint16_t port, std::optional<crypto::RsaPublicKey> key = sample_key()) {
    return stream::Stream{
        .public_key = std::move(key),
        .host = "127.0.0.1",
        .port = port,
        // Generous: the sanitizer build answers a sign-in slowly while browser tests run beside it.
        // Tests about time-outs set their own.
        .timeout_ms = 20000,
        .handshake_value = 0x12345678,
        .handshake_mask = build_settings::kHandshakeMask,
        .config = {},
    };
}

}  // namespace quill::test
