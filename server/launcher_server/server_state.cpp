#include "server_state.hpp"

#include "launcher_server.hpp"
#include "users.hpp"

namespace quill::server {

std::expected<std::unique_ptr<ServerState>, std::string> open_server_state(const ServerSetup& setup) {
    // The users file is read again for each sign-in; reading it here reports a broken one at once.
    if (auto users = load_users(setup.data_dir); !users) return std::unexpected(users.error());
    auto catalogue = load_catalogue(setup.data_dir);
    if (!catalogue) return std::unexpected(catalogue.error());
    auto tokens = TokenStore::open(setup.state_dir, setup.refresh_lifetime);
    if (!tokens) return std::unexpected(tokens.error());
    return std::make_unique<ServerState>(std::move(*catalogue), std::move(*tokens), setup.sign_in_limit);
}

}  // namespace quill::server
