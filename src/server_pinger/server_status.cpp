/*
 * Turns server statuses into JSON for the page and reads one server's address triple from it.
 * Decoding stops at the first element that does not fit, and its error carries that element's
 * index.
 */
#include "server_pinger/server_status.hpp"

namespace quill::server_pinger {

Json to_json(const ServerStatus& status) {
    Json out = Json::object();
    out["online"] = status.online;
    out["max_online"] = status.max_online;
    out["ping"] = status.ping;
    out["active"] = status.active;
    return out;
}

Json to_json(const std::vector<ServerStatus>& statuses) {
    Json out = Json::array();
    for (const ServerStatus& status : statuses) out.push_back(to_json(status));
    return out;
}

}  // namespace quill::server_pinger

namespace quill {

Decoded<server_pinger::ServerAddress> JsonDecoder<server_pinger::ServerAddress>::decode(const Json& value) {
    // The size test comes first, so the three index reads below stay inside the array. A fourth
    // element is refused, not ignored.
    if (!value.is_array() || value.size() != 3) {
        return decode_fail("expected [address, port, active], found " + describe_value(value));
    }
    auto addr = decode_json<std::string>(value[0]);
    // The index marks the place, so a bad port is reported under "1".
    if (!addr) return std::unexpected(addr.error().within("0"));
    auto port = decode_json<std::int32_t>(value[1]);
    if (!port) return std::unexpected(port.error().within("1"));
    auto active = decode_json<bool>(value[2]);
    if (!active) return std::unexpected(active.error().within("2"));
    return server_pinger::ServerAddress{std::move(*addr), *port, *active};
}

}  // namespace quill
