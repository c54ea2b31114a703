#pragma once
// The records of `ping`: a game server to ask ([addr, port, active]) and its answer.

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::server_pinger {

// One game server; `active` false: not asked at all.
struct ServerAddress {
    std::string addr;
    std::int32_t port = 0;
    bool active = false;
    bool operator==(const ServerAddress&) const = default;
};

// One server's answer; the zero status stands for every server not asked or not answering.
struct ServerStatus {
    std::int32_t online = 0;
    std::int32_t max_online = 0;
    std::int32_t ping = 0;  // round trip of the ping exchange, whole milliseconds
    bool active = false;    // the whole exchange succeeded
    bool operator==(const ServerStatus&) const = default;
};

// Members in the order online, max_online, ping, active.
Json to_json(const ServerStatus& status);
Json to_json(const std::vector<ServerStatus>& statuses);

}  // namespace quill::server_pinger

namespace quill {

// Only the array form with exactly three elements: [text, 32-bit integer, boolean].
template <>
struct JsonDecoder<server_pinger::ServerAddress> {
    static Decoded<server_pinger::ServerAddress> decode(const Json& value);
};

}  // namespace quill
