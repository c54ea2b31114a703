#pragma once
// Reading an RSA public key out of a DER SubjectPublicKeyInfo without any system decoder, so that
// what is accepted does not depend on the Windows version (or on Wine).

#include <cstdint>
#include <optional>
#include <span>

#include "crypto/rsa.hpp"

namespace quill::crypto {

// Strict DER, the one encoding of the key: definite minimal lengths, the rsaEncryption algorithm
// with NULL parameters, a bit string without unused bits holding SEQUENCE { modulus, exponent } as positive
// minimal INTEGERs, and nothing after the outer SEQUENCE. The magnitudes come back without
// leading zeros.
std::optional<RsaPublicKey> read_rsa_spki(std::span<const std::uint8_t> der);

}  // namespace quill::crypto
