/*
 * Converts a PlayerProfile to a JSON object and back, with the same five keys in both directions;
 * a key renamed in one must be renamed in the other.
 */
#include "packet/impl/auth_records.hpp"

#include <array>

namespace quill::packet {

Json to_json(const PlayerProfile& v) {
    return Json{{"username", v.username}, {"uuid", v.uuid}, {"lib_access", v.lib_access}, {"refresh", v.refresh},
                {"token", v.token}};
}

}  // namespace quill::packet

namespace quill {

// Declares a local called `name` and returns from the enclosing function when decoding fails, so
// it needs `fields` in scope and cannot be wrapped in a block of its own.
#define QUILL_FIELD(type, index, name)                          \
    auto name = decode_field<type>(fields->at(index), #name); \
    if (!name) return std::unexpected(name.error());

Decoded<packet::PlayerProfile> JsonDecoder<packet::PlayerProfile>::decode(const Json& v) {
    // The indexes below count into this list. `refresh` and `token` are both strings, so swapping
    // them would still compile.
    static constexpr std::array<std::string_view, 5> kFields{"username", "uuid", "lib_access", "refresh", "token"};
    auto fields = record_fields(v, "struct PlayerProfile", kFields);
    if (!fields) return std::unexpected(fields.error());
    QUILL_FIELD(std::string, 0, username)
    QUILL_FIELD(std::string, 1, uuid)
    QUILL_FIELD(bool, 2, lib_access)
    QUILL_FIELD(std::string, 3, refresh)
    QUILL_FIELD(std::string, 4, token)
    return packet::PlayerProfile{std::move(*username), std::move(*uuid), *lib_access, std::move(*refresh),
                                 std::move(*token)};
}

#undef QUILL_FIELD

}  // namespace quill
