#pragma once
// The process-wide configuration: built once, on first use, from the sealed documents, and never
// changed afterwards. Work functions take these values as parameters; only command bodies call
// config_state() and protocol_env().

#include <expected>
#include <optional>
#include <string>

#include "config/embedded.hpp"
#include "config/records.hpp"
#include "crypto/rsa.hpp"
#include "common/error.hpp"

namespace quill::config {

struct ConfigState {
    std::optional<crypto::RsaPublicKey> server_key;  // absent when its document does not parse
    Config config;
};

// On failure: the decoder's message. A failed build is not retried.
using ConfigStateResult = Result<ConfigState>;
using ProtocolEnvResult = Result<ProtocolEnv>;

ConfigStateResult build_config_state(const SealedDocument& app_config, const SealedDocument& server_key);
ProtocolEnvResult build_protocol_env(const SealedDocument& protocol);

const ConfigStateResult& config_state();
const ProtocolEnvResult& protocol_env();

}  // namespace quill::config
