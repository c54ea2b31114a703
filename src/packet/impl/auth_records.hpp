#pragma once
// The result of a sign-in and its JSON form. The object lists `refresh` before `token`, although
// the server sends them the other way round.

#include <string>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::packet {

struct PlayerProfile {
    std::string username;
    std::string uuid;  // 36-character lowercase hyphenated form
    bool lib_access = false;
    std::string refresh;
    std::string token;
    bool operator==(const PlayerProfile&) const = default;
};

Json to_json(const PlayerProfile& v);

}  // namespace quill::packet

namespace quill {

template <>
struct JsonDecoder<packet::PlayerProfile> {
    static Decoded<packet::PlayerProfile> decode(const Json& v);
};

}  // namespace quill
