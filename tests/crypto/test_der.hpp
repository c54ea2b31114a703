/*
 * Builds DER from the inside out: tlv wraps contents in a tag and length, concat joins finished
 * elements, and spki and rsa_public_key nest them into a whole key. Nothing here validates its
 * input, so tests can also assemble encodings that a parser must refuse.
 */
#pragma once
// Building DER SubjectPublicKeyInfo variants for the key parsing table.

#include <cstdint>
#include <span>
#include <vector>

namespace quill::crypto_test {

using Bytes = std::vector<std::uint8_t>;

// Picks the shortest length form, as DER requires: 13 becomes 0D, 200 becomes 81 C8 and 266
// becomes 82 01 0A. Contents may be at most 65535 bytes, since two length bytes are the longest
// form written.
inline Bytes tlv(std::uint8_t tag, std::span<const std::uint8_t> contents) {
    Bytes out{tag};
    const std::size_t n = contents.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A positive INTEGER: a zero byte in front when the top bit is set.
inline Bytes der_integer(std::span<const std::uint8_t> magnitude) {
    Bytes contents;
    if (!magnitude.empty() && (magnitude[0] & 0x80)) contents.push_back(0);
    contents.insert(contents.end(), magnitude.begin(), magnitude.end());
    return tlv(0x02, contents);
}

// A complete element with its tag and length, ready for concat without another tlv.
inline const Bytes kRsaEncryptionOid{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
inline const Bytes kDerNull{0x05, 0x00};

// SEQUENCE { SEQUENCE { oid, parameters }, BIT STRING { unused, key } }
inline Bytes spki(const Bytes& algorithm_contents, const Bytes& key, std::uint8_t unused_bits = 0) {
    Bytes bits{unused_bits};
    bits.insert(bits.end(), key.begin(), key.end());
    return tlv(0x30, concat({tlv(0x30, algorithm_contents), tlv(0x03, bits)}));
}

inline Bytes rsa_public_key(const Bytes& modulus_integer, const Bytes& exponent_integer) {
    return tlv(0x30, concat({modulus_integer, exponent_integer}));
}

}  // namespace quill::crypto_test
