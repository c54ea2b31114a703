#pragma once
// What the server holds while it runs and shares between connection threads: the catalogue read
// at start-up, the sign-ins it handed out and the failed sign-ins per address.

#include <expected>
#include <memory>
#include <string>

#include "catalogue.hpp"
#include "sign_in_limit.hpp"
#include "token_store.hpp"

namespace quill::server {

struct ServerSetup;

struct ServerState {
    ServerState(Catalogue c, std::unique_ptr<TokenStore> t, SignInLimit limit)
        : catalogue(std::move(c)), tokens(std::move(t)), failed_sign_ins(limit) {}

    const Catalogue catalogue;
    const std::unique_ptr<TokenStore> tokens;
    FailedSignIns failed_sign_ins;
};

// Reads and checks the data folder and opens the token state. Fails with a text for the operator.
std::expected<std::unique_ptr<ServerState>, std::string> open_server_state(const ServerSetup& setup);

}  // namespace quill::server
