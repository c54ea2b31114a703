// Authorize (2), Refresh (3) and Logout (4): the server's half of sign-in.

#include <iostream>
#include <thread>

#include "accounts/players.hpp"
#include "bounded_read.hpp"
#include "handlers.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

// Field maxima, the same as the launcher's.
constexpr std::size_t kMaxRefreshToken = 64;
constexpr std::size_t kMaxAccessToken = 64;

std::int64_t unix_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int64_t window_start_ms(const Exchange& exchange) {
    return unix_now_ms() - std::chrono::duration_cast<std::chrono::milliseconds>(exchange.settings.sign_in_limit.window).count();
}

// A new sign-in for `player`: its tokens stored (their digests), then true and the profile.
Result<void> grant(Exchange& exchange, const storage::Player& player) {
    auto access = new_token();
    auto refresh = new_token();
    if (!access || !refresh) return fail(ErrorKind::Other, "no secure random bytes for a token");
    const auto now = unix_now();
    const storage::SignIn sign_in{
        .access_digest = token_digest(*access),
        .refresh_digest = token_digest(*refresh),
        .login = player.login,
        .issued_at = now,
        .access_expires_at = now + exchange.settings.access_lifetime.count(),
        .refresh_expires_at = now + exchange.settings.refresh_lifetime.count(),
    };
    if (auto stored = exchange.storage.add_sign_in(sign_in, exchange.database_deadline()); !stored) {
        return fail("cannot store a sign-in: ", stored.error());
    }
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    if (auto r = stream::write_string(exchange.out, player.login, kMaxLogin); !r) return r;
    if (auto r = stream::write_all(exchange.out, player.uuid); !r) return r;
    if (auto r = stream::write_bool(exchange.out, player.lib_access); !r) return r;
    if (auto r = stream::write_string(exchange.out, *access, kMaxAccessToken); !r) return r;
    return stream::write_string(exchange.out, *refresh, kMaxRefreshToken);
}

// A player whose hash has fewer iterations than new hashes get is hashed anew with the password
// that just matched. Failing that changes nothing: the next good sign-in tries again.
void rehash_if_weaker(Exchange& exchange, const storage::Player& player, std::span<const std::uint8_t> password) {
    if (player.password.iterations >= exchange.settings.password_iterations) return;
    auto stronger = hash_password(password, exchange.settings.password_iterations);
    if (!stronger) return;
    if (auto r = exchange.storage.set_password(player.login, *stronger, exchange.database_deadline()); !r) {
        std::cerr << "launcher-server: cannot store a stronger hash for a player: " << r.error().message << '\n';
    }
}

}  // namespace

Result<void> serve_authorize(Exchange& exchange) {
    const auto& limit = exchange.settings.sign_in_limit;
    auto used = exchange.storage.address_failures(exchange.client, window_start_ms(exchange), exchange.database_deadline());
    if (!used) return fail("cannot count failed sign-ins: ", used.error());
    if (*used >= static_cast<std::int64_t>(limit.limit)) return stream::write_bool(exchange.out, false);
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;

    auto login = read_bounded_text(exchange.in, kMaxLogin, "login");
    if (!login) return std::unexpected(login.error());
    auto sealed = read_bounded_bytes(exchange.in, stream::kMaxEncryptedField, "encrypted password");
    if (!sealed) return std::unexpected(sealed.error());

    // Only now does the attempt count: a login and a password arrived. It counts as failed until
    // it succeeds, also when the client vanishes or this instance dies; attempts beyond the
    // address's tries are answered as failed without a check.
    auto attempt = exchange.storage.begin_attempt(exchange.client, *login, unix_now_ms(), window_start_ms(exchange),
                                                  static_cast<std::int64_t>(limit.limit), exchange.database_deadline());
    if (!attempt) return fail("cannot count a sign-in attempt: ", attempt.error());
    if (attempt->refused) return stream::write_bool(exchange.out, false);
    // Repeated failures of one login, from whatever addresses, slow its next checks down.
    if (const auto wait = login_delay(limit, attempt->login_failures); wait.count() > 0) std::this_thread::sleep_for(wait);

    // Every path hashes once with the count new hashes get, so neither an unknown login nor a
    // ciphertext that does not decrypt answers sooner than a wrong password.
    const auto password = exchange.settings.key.decrypt(*sealed);
    auto found = exchange.storage.find_player(*login, exchange.database_deadline());
    if (!found) return fail("cannot look a player up: ", found.error());
    const auto& player = *found;
    const PasswordHash stored = player ? player->password : decoy_hash(exchange.settings.password_iterations);
    const std::span<const std::uint8_t> offered = password ? std::span<const std::uint8_t>(*password) : std::span<const std::uint8_t>();
    const bool matches = password_matches(offered, stored);
    if (!matches || !player || !password) {
        // A known login whose hash is still cheaper than the configured count costs the rest too,
        // so that a wrong password takes as long for it as for an unknown login.
        if (stored.iterations < exchange.settings.password_iterations) {
            (void)password_matches(offered, decoy_hash(exchange.settings.password_iterations - stored.iterations));
        }
        std::cerr << "launcher-server: failed sign-in from " << exchange.client << '\n';
        return stream::write_bool(exchange.out, false);
    }
    if (auto ended = exchange.storage.end_attempt(attempt->id, true, exchange.database_deadline()); !ended) {
        return fail("cannot note a sign-in: ", ended.error());
    }
    rehash_if_weaker(exchange, *player, offered);
    return grant(exchange, *player);
}

Result<void> serve_refresh(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxRefreshToken, "refresh token");
    if (!token) return std::unexpected(token.error());
    auto login = exchange.storage.redeem_refresh(token_digest(*token), unix_now(), exchange.database_deadline());
    if (!login) return fail("cannot redeem a refresh token: ", login.error());
    if (!*login) return stream::write_bool(exchange.out, false);
    auto player = exchange.storage.find_player(**login, exchange.database_deadline());
    if (!player) return fail("cannot look a player up: ", player.error());
    if (!*player) return stream::write_bool(exchange.out, false);  // removed since
    return grant(exchange, **player);
}

Result<void> serve_logout(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxAccessToken, "access token");
    if (!token) return std::unexpected(token.error());
    auto ended = exchange.storage.end_access(token_digest(*token), unix_now(), exchange.database_deadline());
    if (!ended) return fail("cannot end a sign-in: ", ended.error());
    return stream::write_bool(exchange.out, *ended);
}

}  // namespace quill::server
