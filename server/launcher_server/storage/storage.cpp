/*
 * Keeps players, sign-ins and failed attempts in SQLite or PostgreSQL with the same SQL for both.
 * Storage::open() turns a DatabaseName into an opener, puts a ConnectionPool on top and migrates
 * the schema before the storage is handed out. The other methods lease a connection for the length
 * of the call, run parameterised statements under the caller's deadline and turn rows into values.
 * Where one statement can both test and change a row it does so alone; in_transaction() serves the
 * cases that need several. Something not found is false or an empty optional, never an error.
 */
#include "storage.hpp"

#include <fstream>

#include "common/hex.hpp"
#include "crypto/random.hpp"
#include "postgres_connection.hpp"
#include "schema.hpp"
#include "sqlite_connection.hpp"
#include "stream/codec.hpp"
#include "text_forms.hpp"

namespace quill::server::storage {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// player_values() fills $1 to $7 in this order and player_of() reads columns 0 to 6 in it, so the
// three change together.
constexpr std::string_view kPlayerColumns =
    "login, uuid, lib_access, password_scheme, password_iterations, password_salt, password_hash";

std::vector<SqlValue> player_values(const Player& player) {
    return {player.login,
            stream::uuid_to_string(player.uuid),
            std::int64_t{player.lib_access ? 1 : 0},
            std::string(kScheme),
            std::int64_t{player.password.iterations},
            to_hex(player.password.salt),
            to_hex(player.password.hash)};
}

Result<Player> player_of(const SqlRow& row) {
    Player player;
    auto login = text_at(row, 0);
    auto uuid = text_at(row, 1);
    auto lib_access = number_at(row, 2);
    auto scheme = text_at(row, 3);
    auto iterations = number_at(row, 4);
    auto salt = text_at(row, 5);
    auto hash = text_at(row, 6);
    if (!login || !uuid || !lib_access || !scheme || !iterations || !salt || !hash) {
        return fail(ErrorKind::InvalidData, "a player's row has columns of the wrong type");
    }
    auto uuid_bytes = parse_uuid(*uuid);
    auto salt_bytes = from_hex(*salt);
    auto hash_bytes = from_hex(*hash);
    // The range makes the cast to 32 bits below lossless: 2147483647 iterations pass, 0 and
    // 2147483648 do not.
    if (*scheme != kScheme || !uuid_bytes || !salt_bytes || !hash_bytes || *iterations <= 0 || *iterations > 0x7FFFFFFF) {
        return fail(ErrorKind::InvalidData, "the player " + *login + " has a malformed row");
    }
    player.login = std::move(*login);
    player.uuid = *uuid_bytes;
    player.lib_access = *lib_access != 0;
    player.password = PasswordHash{static_cast<std::uint32_t>(*iterations), std::move(*salt_bytes), std::move(*hash_bytes)};
    return player;
}

// No row is a success with nothing in it, so that callers can tell an unknown or expired token
// from a database failure. Reading the first row is enough, as both digest columns it serves are
// unique.
Result<std::optional<std::string>> optional_text(const std::vector<SqlRow>& rows) {
    if (rows.empty()) return std::optional<std::string>{};
    auto text = text_at(rows.front(), 0);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

// For count(*) and max(), which answer exactly one row. max() of an empty table is NULL, which
// number_at() refuses.
Result<std::int64_t> single_number(const std::vector<SqlRow>& rows) {
    if (rows.empty()) return fail(ErrorKind::InvalidData, "the database answered no row");
    return number_at(rows.front(), 0);
}

// Runs `body` inside a serialised transaction: committed when it succeeds, rolled back otherwise.
template <class Body>
auto in_transaction(SqlConnection& connection, std::string_view key, Deadline deadline, Body body) -> decltype(body()) {
    if (auto r = connection.begin_serialised(key, deadline); !r) return std::unexpected(r.error());
    // The body reports failure through its Result, and that error, not the rollback's outcome,
    // goes to the caller. It must run its statements on this same connection, or they fall outside
    // the transaction.
    auto result = body();
    if (!result) {
        (void)connection.run("ROLLBACK", {}, deadline);
        return result;
    }
    if (auto r = connection.run("COMMIT", {}, deadline); !r) {
        (void)connection.run("ROLLBACK", {}, deadline);
        return std::unexpected(r.error());
    }
    return result;
}

// Only the first line counts, and a trailing carriage return is dropped, since it would otherwise
// become part of the password. An empty file fails; a blank first line gives an empty password.
Result<std::string> read_password_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string password;
    if (!file || !std::getline(file, password)) return fail(ErrorKind::InvalidInput, "cannot read the password file " + path.string());
    if (password.ends_with('\r')) password.pop_back();
    return password;
}

}  // namespace

Result<DatabaseName> parse_database_name(std::string_view text) {
    if (text.starts_with("sqlite:")) {
        const auto path = text.substr(7);
        if (path.empty()) return fail(ErrorKind::InvalidInput, "sqlite: names no file");
        return SqliteFile{std::filesystem::path(std::string(path))};
    }
    if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
        std::string url(text);
        // Checked before the URL is kept, because describe() gives it back as it stands.
        if (auto checked = check_postgres_url(url); !checked) return std::unexpected(checked.error());
        return PostgresUrl{std::move(url), std::nullopt};
    }
    return fail(ErrorKind::InvalidInput, "a database is sqlite:PATH or postgresql://USER@HOST/NAME, not " + std::string(text));
}

std::string describe(const DatabaseName& name) {
    if (const auto* file = std::get_if<SqliteFile>(&name)) return "sqlite:" + file->path.string();
    return std::get<PostgresUrl>(name).url;
}

Result<std::unique_ptr<Storage>> Storage::open(const DatabaseName& name, std::size_t connections, Deadline deadline) {
    ConnectionPool::Opener opener;
    if (const auto* file = std::get_if<SqliteFile>(&name)) {
        // The path is copied into the opener, which may be called after name is gone.
        opener = [path = file->path](Deadline d) { return open_sqlite(path, d); };
    } else {
        const auto& postgres = std::get<PostgresUrl>(name);
        PostgresTarget target{postgres.url, std::nullopt};
        if (postgres.password_file) {
            // Read once, here: connections opened later reuse this password, so a changed file
            // takes effect only when the storage is opened again.
            auto password = read_password_file(*postgres.password_file);
            if (!password) return std::unexpected(password.error());
            target.password = std::move(*password);
        }
        opener = [target = std::move(target)](Deadline d) { return open_postgres(target, d); };
    }
    auto storage = std::make_unique<Storage>(std::make_unique<ConnectionPool>(std::move(opener), connections));
    // Declared after storage, the lease is released first on the failures below, while the pool
    // still exists.
    auto lease = storage->pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    if (auto migrated = migrate(**lease, deadline); !migrated) return std::unexpected(migrated.error());
    return storage;
}

Result<void> Storage::check(Deadline deadline) {
    // A connection that went stale while idle (the database restarted) fails and is dropped, with
    // the other idle ones; a fresh one answers if the database does.
    for (int attempt = 0;; ++attempt) {
        // The lease ends with each turn, so the second turn asks the pool anew. Attempt 0 failing
        // on a broken connection is followed by attempt 1, whose failure is returned; an error on
        // a connection that is not broken is returned at once.
        auto lease = pool_->acquire(deadline);
        if (!lease) return std::unexpected(lease.error());
        auto r = (*lease)->run("SELECT 1", {}, deadline);
        if (r) return {};
        if (!(*lease)->broken() || attempt == 1) return std::unexpected(r.error());
    }
}

Result<std::int64_t> Storage::schema_version(Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    auto rows = (*lease)->run("SELECT max(version) FROM schema_version", {}, deadline);
    if (!rows) return std::unexpected(rows.error());
    return single_number(*rows);
}

Result<std::optional<Player>> Storage::find_player(std::string_view login, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(login)};
    auto rows = (*lease)->run("SELECT " + std::string(kPlayerColumns) + " FROM players WHERE login = $1", parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    // An unknown login is an empty success; a row that cannot be read is a failure, so damage does
    // not pass for a missing player.
    if (rows->empty()) return std::optional<Player>{};
    auto player = player_of(rows->front());
    if (!player) return std::unexpected(player.error());
    return std::optional<Player>(std::move(*player));
}

Result<bool> Storage::add_player(const Player& player, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const auto parameters = player_values(player);
    // RETURNING yields a row only if one was inserted, so false means the login was taken and its
    // player is unchanged. The conflict clause covers login alone: a uuid held by another player
    // breaks the UNIQUE rule and comes back as an error.
    auto rows = (*lease)->run("INSERT INTO players (" + std::string(kPlayerColumns) +
                                  ") VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (login) DO NOTHING RETURNING login",
                              parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return !rows->empty();
}

Result<void> Storage::put_players(std::span<const Player> players, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    // Updating in place keeps the player's row, and with it the sign-ins that refer to it. The
    // update reuses $2 to $7 of the insert. When a login occurs twice in the span, the later one
    // stands.
    const std::string statement = "INSERT INTO players (" + std::string(kPlayerColumns) +
                                  ") VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (login) DO UPDATE SET uuid = $2, "
                                  "lib_access = $3, password_scheme = $4, password_iterations = $5, password_salt = $6, "
                                  "password_hash = $7";
    return in_transaction(**lease, "players", deadline, [&]() -> Result<void> {
        for (const auto& player : players) {
            const auto parameters = player_values(player);
            if (auto r = (*lease)->run(statement, parameters, deadline); !r) {
                return fail("the player " + player.login + ": ", r.error());
            }
        }
        return {};
    });
}

Result<bool> Storage::set_password(std::string_view login, const PasswordHash& password, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(login), std::string(kScheme), std::int64_t{password.iterations}, to_hex(password.salt),
                                   to_hex(password.hash)};
    // No row comes back for an unknown login, which gives false. The scheme is written along with
    // the hash so that the row describes itself. Sign-ins are left alone; end_sign_ins() ends
    // them.
    auto rows = (*lease)->run(
        "UPDATE players SET password_scheme = $2, password_iterations = $3, password_salt = $4, password_hash = $5 "
        "WHERE login = $1 RETURNING login",
        parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return !rows->empty();
}

Result<bool> Storage::set_lib_access(std::string_view login, bool lib_access, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(login), std::int64_t{lib_access ? 1 : 0}};
    // An update to the value already held still returns the row, so true means the login exists,
    // not that something changed.
    auto rows = (*lease)->run("UPDATE players SET lib_access = $2 WHERE login = $1 RETURNING login", parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return !rows->empty();
}

Result<bool> Storage::remove_player(std::string_view login, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(login)};
    // Shares its key with put_players(), so on PostgreSQL too the two take turns. Both deletions
    // commit together, and the answer comes from the second: a player without sign-ins still gives
    // true.
    return in_transaction(**lease, "players", deadline, [&]() -> Result<bool> {
        if (auto r = (*lease)->run("DELETE FROM sign_ins WHERE login = $1", parameters, deadline); !r) return std::unexpected(r.error());
        auto rows = (*lease)->run("DELETE FROM players WHERE login = $1 RETURNING login", parameters, deadline);
        if (!rows) return std::unexpected(rows.error());
        return !rows->empty();
    });
}

Result<std::vector<Player>> Storage::list_players(std::string_view after, std::size_t limit, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(after), static_cast<std::int64_t>(limit)};
    // Pages by key instead of by offset: the caller passes the last login of one page as after for
    // the next. With ann, bob and cat stored, after ann and limit 1 give bob; players added or
    // removed meanwhile do not shift later pages.
    auto rows = (*lease)->run("SELECT " + std::string(kPlayerColumns) + " FROM players WHERE login > $1 ORDER BY login LIMIT $2",
                              parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    std::vector<Player> players;
    for (const auto& row : *rows) {
        auto player = player_of(row);
        if (!player) return std::unexpected(player.error());
        players.push_back(std::move(*player));
    }
    return players;
}

Result<void> Storage::add_sign_in(const SignIn& sign_in, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {sign_in.access_digest, sign_in.refresh_digest,     sign_in.login,
                                   sign_in.issued_at,     sign_in.access_expires_at, sign_in.refresh_expires_at};
    // A digest already stored or a login that is no player breaks a constraint and comes back as
    // an error; nothing is overwritten.
    auto rows = (*lease)->run(
        "INSERT INTO sign_ins (access_digest, refresh_digest, login, issued_at, access_expires_at, refresh_expires_at) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return {};
}

Result<std::optional<std::string>> Storage::redeem_refresh(std::string_view digest, std::int64_t now, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    // One statement: the row lock (PostgreSQL) or the write lock (SQLite) lets one caller clear it.
    const SqlValue parameters[] = {std::string(digest), now};
    // Clearing the digest rather than deleting the row leaves the access token working. A second
    // try with the same token matches no row and gets an empty answer, the same as an unknown or
    // expired one. Expiry is strict: a token with refresh_expires_at 1000 works at 999 and not at
    // 1000.
    auto rows = (*lease)->run(
        "UPDATE sign_ins SET refresh_digest = NULL WHERE refresh_digest = $1 AND refresh_expires_at > $2 RETURNING login",
        parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return optional_text(*rows);
}

Result<std::optional<std::string>> Storage::access_login(std::string_view digest, std::int64_t now, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(digest), now};
    auto rows = (*lease)->run("SELECT login FROM sign_ins WHERE access_digest = $1 AND access_expires_at > $2", parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return optional_text(*rows);
}

Result<bool> Storage::end_access(std::string_view digest, std::int64_t now, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    // The row holds both tokens: deleting it ends the refresh token issued with the access token.
    const SqlValue parameters[] = {std::string(digest), now};
    // An expired access token matches nothing and gives false; its row is left to purge().
    auto rows = (*lease)->run("DELETE FROM sign_ins WHERE access_digest = $1 AND access_expires_at > $2 RETURNING login", parameters,
                              deadline);
    if (!rows) return std::unexpected(rows.error());
    return !rows->empty();
}

Result<std::int64_t> Storage::end_sign_ins(std::string_view login, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(login)};
    // RETURNING lists each deleted row, so the row count is the number of sign-ins ended; 0 is no
    // error.
    auto rows = (*lease)->run("DELETE FROM sign_ins WHERE login = $1 RETURNING login", parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return static_cast<std::int64_t>(rows->size());
}

Result<std::int64_t> Storage::purge(std::int64_t now, std::int64_t failures_before_ms, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue tokens[] = {now};
    // A row stays while either token can still be used. With access_expires_at 100,
    // refresh_expires_at 500 and now 200 it stays, unless the refresh token has been redeemed and
    // its digest is NULL. The <= is the opposite of the > in the lookups, so no usable token is
    // removed.
    auto ended = (*lease)->run(
        "DELETE FROM sign_ins WHERE access_expires_at <= $1 AND (refresh_digest IS NULL OR refresh_expires_at <= $1) "
        "RETURNING login",
        tokens, deadline);
    if (!ended) return std::unexpected(ended.error());
    // This bound is in milliseconds while now is in seconds. The two deletions are separate
    // transactions: if this one fails, the first stays done.
    const SqlValue failures[] = {failures_before_ms};
    auto forgotten = (*lease)->run("DELETE FROM failed_sign_ins WHERE at_ms < $1 RETURNING id", failures, deadline);
    if (!forgotten) return std::unexpected(forgotten.error());
    return static_cast<std::int64_t>(ended->size() + forgotten->size());
}

Result<std::int64_t> Storage::address_failures(std::string_view address, std::int64_t since_ms, Deadline deadline) {
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(address), since_ms};
    // Counts running attempts too, since begin_attempt() adds its row before the outcome is known.
    // The window includes since_ms itself.
    auto rows = (*lease)->run("SELECT count(*) FROM failed_sign_ins WHERE address = $1 AND at_ms >= $2", parameters, deadline);
    if (!rows) return std::unexpected(rows.error());
    return single_number(*rows);
}

Result<Attempt> Storage::begin_attempt(std::string_view address, std::string_view login, std::int64_t now_ms, std::int64_t since_ms,
                                       std::int64_t limit, Deadline deadline) {
    auto id = crypto::random_bytes(16);
    if (!id) return std::unexpected(id.error());
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    // Counting and inserting under one lock per address keeps parallel attempts from passing the
    // limit together: with limit 5 and 4 rows, the first one in makes it 5 and the next is
    // refused.
    return in_transaction(**lease, "failed sign-ins of " + std::string(address), deadline, [&]() -> Result<Attempt> {
        const SqlValue counted[] = {std::string(address), since_ms};
        auto used = (*lease)->run("SELECT count(*) FROM failed_sign_ins WHERE address = $1 AND at_ms >= $2", counted, deadline);
        if (!used) return std::unexpected(used.error());
        auto count = single_number(*used);
        if (!count) return std::unexpected(count.error());
        // A refusal is a success of the body, so the transaction commits with nothing written.
        if (*count >= limit) return Attempt{.refused = true, .id = {}, .login_failures = 0};
        const SqlValue of_login[] = {std::string(login), since_ms};
        // Taken before the insert, so this attempt is not in its own login_failures.
        auto before = (*lease)->run("SELECT count(*) FROM failed_sign_ins WHERE login = $1 AND at_ms >= $2", of_login, deadline);
        if (!before) return std::unexpected(before.error());
        auto login_failures = single_number(*before);
        if (!login_failures) return std::unexpected(login_failures.error());
        const SqlValue row[] = {to_hex(*id), std::string(address), std::string(login), now_ms};
        auto inserted = (*lease)->run("INSERT INTO failed_sign_ins (id, address, login, at_ms) VALUES ($1, $2, $3, $4)", row, deadline);
        if (!inserted) return std::unexpected(inserted.error());
        return Attempt{.refused = false, .id = to_hex(*id), .login_failures = *login_failures};
    });
}

Result<void> Storage::end_attempt(std::string_view id, bool succeeded, Deadline deadline) {
    // The row from begin_attempt() already counts as a failure, so a failed attempt needs no
    // write, and one that never reports back counts as failed too. Deleting an id that purge() has
    // removed is no error.
    if (!succeeded) return {};
    auto lease = pool_->acquire(deadline);
    if (!lease) return std::unexpected(lease.error());
    const SqlValue parameters[] = {std::string(id)};
    if (auto r = (*lease)->run("DELETE FROM failed_sign_ins WHERE id = $1", parameters, deadline); !r) return std::unexpected(r.error());
    return {};
}

}  // namespace quill::server::storage
