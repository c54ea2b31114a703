#pragma once
// MD5 (RFC 1321): how the launcher names its own executable to the server and how build files
// are checked. Not used for anything that needs collision resistance.

#include <array>
#include <memory>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include "common/error.hpp"

namespace quill::crypto {

using Md5Digest = std::array<std::uint8_t, 16>;

// Fails only when the library cannot provide the algorithm (a FIPS-only configuration).
Result<Md5Digest> md5(std::span<const std::uint8_t> data);

// MD5 of data that arrives in pieces; one hasher serves many digests in turn, so a loop over files
// sets it up once.
class Md5Hasher {
public:
    Md5Hasher();
    Md5Hasher(Md5Hasher&&) noexcept;
    Md5Hasher& operator=(Md5Hasher&&) noexcept;
    ~Md5Hasher();

    // Starts a new digest, dropping whatever was fed before. False when MD5 is not available.
    bool begin();
    bool update(std::span<const std::uint8_t> data);
    // The digest of everything fed since begin().
    Result<Md5Digest> finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace quill::crypto
