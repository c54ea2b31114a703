#pragma once
// The persistent store's key and its file form: a 12-byte nonce, the AES-256-GCM ciphertext, the
// 16-byte tag.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/aes_ctr.hpp"
#include "platform/machine_value.hpp"
#include "common/error.hpp"

namespace quill::manager {

using StoreConstant = std::array<std::uint8_t, 32>;

// What the key is made of: the machine's own value and the build's store constant. A file can be
// opened only with the same pair.
struct StoreKeySource {
    platform::MachineValueSource machine;
    StoreConstant constant{};
};

// SHA-256 of the machine value's text followed by the store constant; read afresh on every call.
Result<crypto::Aes256Key> derive_store_key(const StoreKeySource& source);

// Nonce, ciphertext and tag of `plaintext` under a fresh random nonce.
Result<std::vector<std::uint8_t>> seal_store(std::string_view plaintext, const StoreKeySource& source);

// The plaintext of a file that seal_store wrote under the same key.
Result<std::string> open_store(std::span<const std::uint8_t> file, const StoreKeySource& source);

}  // namespace quill::manager
