#include "startup/launch_document.hpp"

#include <nlohmann/json.hpp>

#include "crypto/base64.hpp"

namespace quill::startup {

std::string build_launch_document(const LaunchMemberNames& names, const catalogue::Output& output,
                                  const config::Settings& settings, const packet::PlayerProfile& profile,
                                  std::string_view server, std::span<const std::uint8_t> session) {
    packet::PlayerProfile without_tokens = profile;
    without_tokens.refresh.clear();
    without_tokens.token.clear();
    // nlohmann::json keeps members in a std::map<std::string>: byte order at every depth, whatever
    // order the records write them in.
    nlohmann::json document = nlohmann::json::object();
    document[names.output] = nlohmann::json(catalogue::to_json(output));
    document[names.settings] = nlohmann::json(config::to_json(settings));
    document[names.profile] = nlohmann::json(packet::to_json(without_tokens));
    document[names.server] = std::string(server);
    document[names.session] = crypto::base64_encode(session);
    // Every text here came through a JSON decoder, so it is valid UTF-8; replace only as a guard.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quill::startup
