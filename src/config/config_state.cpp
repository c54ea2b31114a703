/*
 * Builds the configuration records from the sealed documents and holds each result in a lazy value
 * behind an accessor. A record's document is deciphered, read as UTF-8, parsed as strict JSON and
 * decoded; the first step to fail ends the build with its error.
 */
#include "config/config_state.hpp"

#include "platform/lazy.hpp"
#include "common/utf8.hpp"

namespace quill::config {
namespace {

template <class Record>
Result<Record> decode_document(const SealedDocument& document) {
    auto plain = decipher_embedded(document.stored, document.key, document.initial_block);
    if (!plain) return std::unexpected(plain.error());
    // Invalid UTF-8 does not fail here but becomes U+FFFD, which the JSON parser then judges; a
    // repeated member is refused.
    auto json = parse_json_strict(utf8_lossy(*plain));
    if (!json) return std::unexpected(json.error());
    auto record = decode_json<Record>(*json);
    // This joins the decoder's field path and problem into one InvalidData error.
    if (!record) return fail(record.error());
    return std::move(*record);
}

}  // namespace

ConfigStateResult build_config_state(const SealedDocument& app_config, const SealedDocument& server_key) {
    auto config = decode_document<Config>(app_config);
    if (!config) return std::unexpected(config.error());
    ConfigState state{std::nullopt, std::move(*config)};
    // Unlike the config above, a key that cannot be deciphered does not fail the build: server_key
    // stays empty, so its users must test it first.
    if (auto der = decipher_embedded(server_key.stored, server_key.key, server_key.initial_block)) {
        state.server_key = crypto::parse_rsa_public_key_der(*der);
    }
    return state;
}

ProtocolEnvResult build_protocol_env(const SealedDocument& protocol) { return decode_document<ProtocolEnv>(protocol); }

namespace {

// Constant-initialised at namespace scope: a function's static would be guarded by the runtime's
// own once-lock, which in the Windows build sits on the thread library platform::Lazy avoids.
constinit const platform::Lazy<ConfigStateResult> kConfigState(
    [] { return build_config_state(sealed::app_config(), sealed::server_key()); });
constinit const platform::Lazy<ProtocolEnvResult> kProtocolEnv([] { return build_protocol_env(sealed::protocol()); });

}  // namespace

const ConfigStateResult& config_state() { return kConfigState.get(); }

const ProtocolEnvResult& protocol_env() { return kProtocolEnv.get(); }

}  // namespace quill::config
