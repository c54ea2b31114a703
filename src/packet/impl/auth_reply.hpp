#pragma once
// The profile reply that follows a positive status in Authorize and Refresh.

#include "common/error.hpp"
#include "packet/impl/auth_records.hpp"
#include "stream/byte_io.hpp"

namespace quill::packet {

// Name (UTF-8), UUID, library access, then the access token before the refresh token (ASCII).
// Any codec failure fails the whole profile.
Result<PlayerProfile> read_profile(stream::ByteReader& in);

}  // namespace quill::packet
