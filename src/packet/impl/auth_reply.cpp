/*
 * Reads the profile's fields one after another in the order they arrive and builds the record only
 * once all have been read, so a failure never yields a partly filled profile.
 */
#include "packet/impl/auth_reply.hpp"

#include "stream/codec.hpp"

namespace quill::packet {

Result<PlayerProfile> read_profile(stream::ByteReader& in) {
    auto username = stream::read_string(in, kMaxProfileText);
    if (!username) return std::unexpected(username.error());
    auto uuid = stream::read_uuid(in);
    if (!uuid) return std::unexpected(uuid.error());
    auto lib_access = stream::read_bool(in);
    if (!lib_access) return std::unexpected(lib_access.error());
    auto token = stream::read_ascii_string(in, kMaxProfileText);
    if (!token) return std::unexpected(token.error());
    auto refresh = stream::read_ascii_string(in, kMaxProfileText);
    if (!refresh) return std::unexpected(refresh.error());
    // The initialiser follows the struct's order, refresh before token, the reverse of the order
    // read above.
    return PlayerProfile{std::move(*username), stream::uuid_to_string(*uuid), *lib_access, std::move(*refresh),
                         std::move(*token)};
}

}  // namespace quill::packet
