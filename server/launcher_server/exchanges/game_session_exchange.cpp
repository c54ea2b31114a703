// GameSession (7): a one-time game session for a signed-in player.

#include "bounded_read.hpp"
#include "crypto/random.hpp"
#include "handlers.hpp"
#include "stream/codec.hpp"

namespace quill::server {
namespace {

constexpr std::size_t kSessionBytes = 32;

}  // namespace

// A live access token gets true and 32 fresh random bytes, behind a positive number that selects
// the prefixed form; anything else gets false. The session is not kept: nothing here redeems it,
// so holding it would only be one more secret to lose.
Result<void> serve_game_session(Exchange& exchange) {
    auto token = read_bounded_text(exchange.in, kMaxToken, "access token");
    if (!token) return std::unexpected(token.error());
    auto login = signed_in_login(exchange, *token);
    if (!login) return fail("cannot check an access token: ", login.error());
    if (!*login) return stream::write_bool(exchange.out, false);
    auto session = crypto::random_bytes(kSessionBytes);
    if (!session) return fail(ErrorKind::Other, session.error().message);
    if (auto r = stream::write_bool(exchange.out, true); !r) return r;
    if (auto r = stream::write_int32_be(exchange.out, static_cast<std::int32_t>(session->size())); !r) return r;
    return stream::write_bytes(exchange.out, *session, kSessionBytes);
}

}  // namespace quill::server
