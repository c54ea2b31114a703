#pragma once
// The profile reply that follows a positive status in Authorize and Refresh.

#include <cstddef>

#include "common/error.hpp"
#include "packet/impl/auth_records.hpp"
#include "stream/byte_io.hpp"

namespace quill::packet {

// The most bytes each of the profile's texts may have. The profile is kept for the whole run and
// handed to the page, the stores and the game: a name or a token is a few dozen bytes, so a
// server's 64 MiB one is refused.
inline constexpr std::size_t kMaxProfileText = 4096;

// Name (UTF-8), UUID, library access, then the access token before the refresh token (ASCII).
// Any codec failure fails the whole profile; so does a text over kMaxProfileText bytes.
Result<PlayerProfile> read_profile(stream::ByteReader& in);

}  // namespace quill::packet
