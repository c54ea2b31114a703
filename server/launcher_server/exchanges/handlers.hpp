#pragma once
// What the server does for each request kind after admitting it. Each exchange reads and writes
// through the ByteReader and ByteWriter it is given and knows nothing of the connection under
// them (a thread's socket today), and reaches the database only through the storage, each call
// with its own deadline.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/secrets.hpp"
#include "accounts/server_key.hpp"
#include "accounts/sign_in_limit.hpp"
#include "behaviour.hpp"
#include "builds/build_set.hpp"
#include "common/error.hpp"
#include "storage/storage.hpp"
#include "stream/byte_io.hpp"

namespace quill::server {

// What every exchange of a server goes by.
struct ExchangeSettings {
    ServerKey key;
    std::int32_t magic_value = 0;
    std::uint16_t handshake_mask = 0;
    // The launcher executable offered to launchers whose digest differs from it; none: no update.
    std::optional<std::vector<std::uint8_t>> launcher_image{};
    // New password hashes, re-hashes of older ones at a good sign-in, and the unknown-login decoy.
    std::uint32_t password_iterations = kPasswordIterations;
    SignInLimit sign_in_limit{};
    std::chrono::seconds access_lifetime{std::chrono::hours(24)};
    std::chrono::seconds refresh_lifetime{std::chrono::days(30)};
    // The longest any one call on the database may wait.
    std::chrono::milliseconds database_timeout{5000};
    Behaviour behaviour{};
};

// What the server shares between exchanges.
struct ServerServices {
    storage::Storage& storage;
    BuildSet& builds;
};

// The text a launcher shows when the database cannot answer.
inline constexpr std::string_view kDatabaseUnavailable = "Сервер временно недоступен. Попробуйте позже.";

struct Exchange {
    const ExchangeSettings& settings;
    storage::Storage& storage;
    const Catalogue& catalogue;  // taken once for the whole exchange
    std::string_view client;     // the player's address, for the failed sign-in limit
    stream::ByteReader& in;
    stream::ByteWriter& out;

    storage::Deadline database_deadline() const { return storage::Clock::now() + settings.database_timeout; }
};

using Handler = Result<void> (*)(Exchange&);

// nullptr for kinds this server does not serve.
Handler find_handler(std::uint8_t kind);

// Reads the handshake and answers it: admission and the kind's exchange, or a refusal text. Kinds
// that need the database are refused with kDatabaseUnavailable when it does not answer.
Result<void> serve_connection(const ExchangeSettings& settings, ServerServices services, std::string_view client,
                              stream::ByteReader& in, stream::ByteWriter& out);

// The sign-in kinds: Authorize (2), Refresh (3), Logout (4).
Result<void> serve_authorize(Exchange& exchange);
Result<void> serve_refresh(Exchange& exchange);
Result<void> serve_logout(Exchange& exchange);
// The catalogue: Outputs (5).
Result<void> serve_outputs(Exchange& exchange);
// A build's files: Download (6).
Result<void> serve_download(Exchange& exchange);
// A one-time game session: GameSession (7).
Result<void> serve_game_session(Exchange& exchange);

// The login of a live access token; a failure when the database cannot answer.
Result<std::optional<std::string>> signed_in_login(Exchange& exchange, std::string_view token);

// One chunk of a file or of the launcher image, number `index` of its file, in the form its
// number's parity picks.
Result<void> write_chunk(stream::ByteWriter& out, std::size_t index, std::span<const std::uint8_t> chunk);

// Seconds since the epoch: token times are compared across instances and restarts.
std::int64_t unix_now();

}  // namespace quill::server
