#pragma once
// An RSA key pair made for one test run by the system's own library and never stored, so that a
// test can look inside what the launcher's encryption produced. One implementation per system.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quill::crypto_test {

class TestRsaKey {
public:
    // Empty when the library cannot make a key of that size.
    static std::unique_ptr<TestRsaKey> generate(unsigned bits);
    virtual ~TestRsaKey() = default;
    // The public half as a DER SubjectPublicKeyInfo.
    virtual std::vector<std::uint8_t> public_der() const = 0;
    // The message of a PKCS#1 v1.5 block type 2 (the library's decoder checks the 00 02 start, at
    // least eight padding bytes and the zero after them); nullopt when it is not one. Wine's CNG
    // has no decryption without padding, so the padding cannot be shown on its own.
    virtual std::optional<std::vector<std::uint8_t>> decrypt_pkcs1(std::span<const std::uint8_t> ciphertext) const = 0;
};

}  // namespace quill::crypto_test
