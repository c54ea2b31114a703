#pragma once
// A PlayerProfile command argument. The profile carries the player's tokens, and the record
// decoder's texts quote a wrong value, so a failure here names only the member and what was
// wrong with it, never the value.

#include <string>

#include "common/json.hpp"
#include "common/json_decode.hpp"
#include "packet/impl/auth_records.hpp"

namespace quill::commands {

struct PlayerProfileArg {
    packet::PlayerProfile value;
};

}  // namespace quill::commands

namespace quill {

template <>
struct JsonDecoder<commands::PlayerProfileArg> {
    static Decoded<commands::PlayerProfileArg> decode(const Json& v) {
        auto profile = decode_json<packet::PlayerProfile>(v);
        if (profile) return commands::PlayerProfileArg{std::move(*profile)};
        const DecodeError& error = profile.error();
        const bool shows_no_value = error.problem.starts_with("missing field") || error.problem.starts_with("invalid length");
        if (shows_no_value) return std::unexpected(error);
        return std::unexpected(DecodeError{error.path, "unexpected value (not shown: a profile holds secrets)"});
    }
};

}  // namespace quill
