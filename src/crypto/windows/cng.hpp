#pragma once
// Owned CNG handles and the few steps every primitive of this implementation shares.

#include <windows.h>
#include <bcrypt.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>

namespace quill::crypto::cng {

inline bool ok(NTSTATUS status) { return status >= 0; }

struct AlgorithmClose {
    void operator()(BCRYPT_ALG_HANDLE handle) const { ::BCryptCloseAlgorithmProvider(handle, 0); }
};
struct KeyDestroy {
    void operator()(BCRYPT_KEY_HANDLE handle) const { ::BCryptDestroyKey(handle); }
};
struct HashDestroy {
    void operator()(BCRYPT_HASH_HANDLE handle) const { ::BCryptDestroyHash(handle); }
};
using Algorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmClose>;
using Key = std::unique_ptr<std::remove_pointer_t<BCRYPT_KEY_HANDLE>, KeyDestroy>;
using Hash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashDestroy>;

// The provider of `algorithm`, with `chaining_mode` set when one is given; empty on failure.
Algorithm open_algorithm(const wchar_t* algorithm, const wchar_t* chaining_mode = nullptr);

// A symmetric key of `algorithm` made from the raw key bytes; empty on failure.
Key symmetric_key(BCRYPT_ALG_HANDLE algorithm, std::span<const std::uint8_t> secret);

// A hash object of `algorithm` (its working memory kept by CNG); empty on failure.
Hash create_hash(BCRYPT_ALG_HANDLE algorithm);

// Feeds `data` in pieces that fit CNG's 32-bit lengths.
bool hash_data(BCRYPT_HASH_HANDLE hash, std::span<const std::uint8_t> data);

// CNG takes input buffers as non-const pointers but does not write them.
inline PUCHAR input(std::span<const std::uint8_t> bytes) { return const_cast<PUCHAR>(bytes.data()); }

inline constexpr std::size_t kMaxLength = std::numeric_limits<ULONG>::max();

}  // namespace quill::crypto::cng
