#pragma once
// The reference server's RSA key pair, loaded from a PEM private key file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "crypto/rsa.hpp"

namespace quill::server {

class ServerKey {
public:
    static std::expected<ServerKey, std::string> load_pem(const std::filesystem::path& path);

    const crypto::RsaPublicKey& public_key() const { return public_key_; }
    // RSAES-PKCS1-v1_5 decryption.
    std::expected<std::vector<std::uint8_t>, std::string> decrypt(std::span<const std::uint8_t> ciphertext) const;

private:
    struct Pkey;
    std::shared_ptr<Pkey> pkey_;
    crypto::RsaPublicKey public_key_;
};

}  // namespace quill::server
