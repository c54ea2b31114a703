// Authorize (2), Refresh (3) and Logout (4): the server's half of sign-in.

#include <algorithm>
#include <iostream>
#include <thread>

#include "bounded_read.hpp"
#include "handlers.hpp"
#include "launcher_server.hpp"
#include "sign_in_limit.hpp"
#include "stream/codec.hpp"
#include "users.hpp"

namespace quill::server {
namespace {

// Field maxima, the same as the launcher's.
constexpr std::size_t kMaxRefreshToken = 64;
constexpr std::size_t kMaxAccessToken = 64;

// The users of the data folder; a users file that stopped reading is the operator's to fix, and
// until then nobody signs in.
std::vector<User> known_users(const ServerSetup& setup) {
    auto users = load_users(setup.data_dir);
    if (!users) {
        std::cerr << "launcher-server: " << users.error() << '\n';
        return {};
    }
    return std::move(*users);
}

// The user of a login, or none.
std::optional<User> lookup(const ServerSetup& setup, std::string_view login) {
    auto users = known_users(setup);
    const auto found = std::ranges::find(users, login, &User::login);
    if (found == users.end()) return std::nullopt;
    return std::move(*found);
}

// A new sign-in for `user`: true and the profile, with fresh tokens.
Result<void> grant(Exchange& exchange, const User& user) {
    auto tokens = exchange.state.tokens->issue(user.login);
    if (!tokens) return fail(ErrorKind::Other, tokens.error());
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    if (auto r = stream::write_string(exchange.out, user.login, kMaxLogin); !r) return r;
    if (auto r = stream::write_all(exchange.out, user.uuid); !r) return r;
    if (auto r = stream::write_bool(exchange.out, user.lib_access); !r) return r;
    if (auto r = stream::write_string(exchange.out, tokens->access, kMaxAccessToken); !r) return r;
    return stream::write_string(exchange.out, tokens->refresh, kMaxRefreshToken);
}

}  // namespace

Result<void> serve_authorize(Exchange& exchange) {
    auto& limits = exchange.state.failed_sign_ins;
    if (!limits.allowed(exchange.client)) return stream::write_bool(exchange.out, false);
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;

    auto login = read_bounded_text(exchange.in, kMaxLogin, "login");
    if (!login) return std::unexpected(login.error());
    auto sealed = read_bounded_bytes(exchange.in, stream::kMaxEncryptedField, "encrypted password");
    if (!sealed) return std::unexpected(sealed.error());

    // Only now does the attempt count: a login and a password arrived. Parallel attempts beyond
    // the address's tries are answered as failed without a check.
    if (!limits.begin(exchange.client)) return stream::write_bool(exchange.out, false);
    // From here on the attempt counts as failed unless it succeeds, also when the client vanishes.
    SignInAttempt attempt(limits, exchange.client);
    const auto wait = limits.backoff(exchange.client, *login);
    if (wait.count() > 0) std::this_thread::sleep_for(wait);

    // Every path hashes once with a full iteration count, so neither an unknown login nor a
    // ciphertext that does not decrypt answers sooner than a wrong password.
    const auto password = exchange.setup.key.decrypt(*sealed);
    const auto users = known_users(exchange.setup);
    const auto user = std::ranges::find(users, *login, &User::login);
    const bool known = user != users.end();
    const PasswordHash stored = known ? user->password : decoy_hash(users);
    const bool matches = password_matches(password ? std::span<const std::uint8_t>(*password) : std::span<const std::uint8_t>(), stored);
    if (!matches || !known || !password) {
        std::cerr << "launcher-server: failed sign-in from " << exchange.client << '\n';
        limits.note_failure(exchange.client, *login);
        return stream::write_bool(exchange.out, false);
    }
    attempt.succeeded();
    return grant(exchange, *user);
}

Result<void> serve_refresh(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxRefreshToken, "refresh token");
    if (!token) return std::unexpected(token.error());
    const auto login = exchange.state.tokens->redeem_refresh(*token);
    if (!login) return stream::write_bool(exchange.out, false);
    const auto user = lookup(exchange.setup, *login);
    if (!user) return stream::write_bool(exchange.out, false);  // removed since
    return grant(exchange, *user);
}

Result<void> serve_logout(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxAccessToken, "access token");
    if (!token) return std::unexpected(token.error());
    return stream::write_bool(exchange.out, exchange.state.tokens->end_access(*token));
}

}  // namespace quill::server
