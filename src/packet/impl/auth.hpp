#pragma once
// Sign-in, renewed sign-in and sign-out. The password travels only encrypted with the server's
// key; neither it nor a token ever appears in an error text.

#include <optional>
#include <ostream>
#include <string_view>

#include "common/error.hpp"
#include "packet/impl/auth_records.hpp"
#include "stream/connection.hpp"

namespace quill::packet {

// Field maxima of what the client writes.
inline constexpr std::size_t kMaxLogin = 255;
inline constexpr std::size_t kMaxRefreshToken = 64;
inline constexpr std::size_t kMaxAccessToken = 64;

// Authorize: status, login, encrypted password, status, profile.
Result<PlayerProfile> try_authorize(const std::optional<stream::Stream>& stream, std::string_view username,
                                    std::string_view password);

// Refresh: refresh token, status, profile.
Result<PlayerProfile> try_refresh(const std::optional<stream::Stream>& stream, std::string_view refresh_token);

// Logout: access token, status. Fails with "fail logout" when the server does not confirm.
Result<void> logout(const std::optional<stream::Stream>& stream, std::string_view access_token);

// Logout that never fails: false on any failure, whose text goes to `errors` as one line.
bool try_logout(const std::optional<stream::Stream>& stream, std::string_view access_token, std::ostream& errors);

}  // namespace quill::packet
