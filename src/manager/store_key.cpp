/*
 * Turns the store's plaintext into an encrypted file and back. Sealing and opening each derive the
 * key anew from their source, so no key is kept between calls, and a failing step ends the call
 * with an error instead of partial output.
 */
#include "manager/store_key.hpp"

#include <algorithm>

#include "crypto/aes_gcm.hpp"
#include "crypto/random.hpp"
#include "crypto/sha256.hpp"

namespace quill::manager {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<crypto::Aes256Key> derive_store_key(const StoreKeySource& source) {
    auto value = platform::read_machine_value(source.machine);
    if (!value) {
        const char* prefix =
            value.error().step == platform::MachineValueStep::Open ? "don't open regedit " : "don't read cryptography ";
        return fail(prefix, value.error().error);
    }
    // The order is part of the file format: with the constant first the digest would differ and
    // existing files would no longer open.
    const std::span<const std::uint8_t> parts[]{bytes_of(*value), source.constant};
    auto digest = crypto::sha256(parts);
    if (!digest) return fail("fail crypt: ", digest.error());
    return *digest;
}

Result<std::vector<std::uint8_t>> seal_store(std::string_view plaintext, const StoreKeySource& source) {
    auto key = derive_store_key(source);
    if (!key) return std::unexpected(key.error());
    // An unchanged source gives the same key each time, and GCM must not repeat a nonce under one
    // key.
    auto random = crypto::random_bytes(std::tuple_size_v<crypto::GcmNonce>);
    if (!random) return fail("fail crypt: ", random.error());
    crypto::GcmNonce nonce{};
    std::ranges::copy(*random, nonce.begin());
    auto sealed = crypto::aes256_gcm_seal(*key, nonce, bytes_of(plaintext));
    if (!sealed) return fail("fail crypt: ", sealed.error());
    // The nonce leads, unencrypted, because opening needs it first: 100 bytes of plaintext make a
    // file of 12 + 100 + 16 = 128.
    std::vector<std::uint8_t> file(nonce.begin(), nonce.end());
    file.insert(file.end(), sealed->begin(), sealed->end());
    return file;
}

Result<std::string> open_store(std::span<const std::uint8_t> file, const StoreKeySource& source) {
    crypto::GcmNonce nonce{};
    // The copy and the subspan below need at least 12 bytes.
    if (file.size() < nonce.size()) return fail(ErrorKind::InvalidData, "data is bad");
    auto key = derive_store_key(source);
    if (!key) return std::unexpected(key.error());
    std::copy_n(file.begin(), nonce.size(), nonce.begin());
    // A file too short to hold a tag fails here as well.
    auto plain = crypto::aes256_gcm_open(*key, nonce, file.subspan(nonce.size()));
    // Altered bytes or a different key end here, because the tag no longer matches.
    if (!plain) return fail("fail decrypt ", plain.error());
    return std::string(plain->begin(), plain->end());
}

}  // namespace quill::manager
