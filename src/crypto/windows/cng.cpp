/*
 * Turns CNG's status codes and raw handles into owning pointers that are empty on failure, so
 * callers test a pointer instead of a status. A provider from open_algorithm is what symmetric_key
 * and create_hash build on, and hash_data then feeds the hash object.
 */
#include "crypto/windows/cng.hpp"

#include <algorithm>
#include <cwchar>

namespace quill::crypto::cng {

Algorithm open_algorithm(const wchar_t* algorithm, const wchar_t* chaining_mode) {
    BCRYPT_ALG_HANDLE raw = nullptr;
    if (!ok(::BCryptOpenAlgorithmProvider(&raw, algorithm, nullptr, 0))) return nullptr;
    // Owned before the mode is set, so the failure return below closes the provider.
    Algorithm owned(raw);
    if (chaining_mode != nullptr) {
        // The size is in bytes and includes the terminator: a 5-character name gives (5 + 1) * 2 =
        // 12.
        const auto bytes = static_cast<ULONG>((std::wcslen(chaining_mode) + 1) * sizeof(wchar_t));
        if (!ok(::BCryptSetProperty(raw, BCRYPT_CHAINING_MODE,
                                    reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(chaining_mode)), bytes, 0))) {
            return nullptr;
        }
    }
    return owned;
}

Key symmetric_key(BCRYPT_ALG_HANDLE algorithm, std::span<const std::uint8_t> secret) {
    BCRYPT_KEY_HANDLE raw = nullptr;
    if (!ok(::BCryptGenerateSymmetricKey(algorithm, &raw, nullptr, 0, input(secret), static_cast<ULONG>(secret.size()),
                                         0))) {
        return nullptr;
    }
    return Key(raw);
}

Hash create_hash(BCRYPT_ALG_HANDLE algorithm) {
    BCRYPT_HASH_HANDLE raw = nullptr;
    if (!ok(::BCryptCreateHash(algorithm, &raw, nullptr, 0, nullptr, 0, 0))) return nullptr;
    return Hash(raw);
}

bool hash_data(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> data) {
    // Empty data makes no call and counts as success.
    while (!data.empty()) {
        const std::size_t take = std::min(data.size(), kMaxLength);
        if (!ok(::BCryptHashData(hash, input(data.first(take)), static_cast<ULONG>(take), 0))) return false;
        data = data.subspan(take);
    }
    return true;
}

}  // namespace quill::crypto::cng
