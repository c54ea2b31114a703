#pragma once
// Players, sign-ins and failed sign-ins in a database: SQLite (one file, the default) or
// PostgreSQL (several instances share it). Every call is one short transaction on a connection
// borrowed from a bounded pool and waits no longer than its deadline, so a thread of a worker
// pool can call it; a failure means the database could not answer (a missing row is a value, not
// a failure). Everything an instance decides on (a refresh token's one use, a logout, the
// failed sign-ins of an address or a login) is read and written here, so every instance on the
// same database decides alike.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "connection_pool.hpp"
#include "records.hpp"

namespace quill::server::storage {

struct SqliteFile {
    std::filesystem::path path;
};
struct PostgresUrl {
    std::string url;
    std::optional<std::filesystem::path> password_file;
};
// What `--database` names: "sqlite:PATH" or "postgresql://..." (also "postgres://...").
using DatabaseName = std::variant<SqliteFile, PostgresUrl>;

Result<DatabaseName> parse_database_name(std::string_view text);
// For the operator's log: the file, or the URL (which never holds a password).
std::string describe(const DatabaseName& name);

class Storage {
public:
    // Opens the database with at most `connections` connections and brings its schema up to date.
    static Result<std::unique_ptr<Storage>> open(const DatabaseName& name, std::size_t connections, Deadline deadline);

    explicit Storage(std::unique_ptr<ConnectionPool> pool) : pool_(std::move(pool)) {}

    // Answers once the database takes a statement.
    Result<void> check(Deadline deadline);
    Result<std::int64_t> schema_version(Deadline deadline);

    // Players.
    Result<std::optional<Player>> find_player(std::string_view login, Deadline deadline);
    // False when the login is taken.
    Result<bool> add_player(const Player& player, Deadline deadline);
    // Adds each player, or replaces everything of the one with its login; all in one transaction.
    Result<void> put_players(std::span<const Player> players, Deadline deadline);
    // False when there is no such player.
    Result<bool> set_password(std::string_view login, const PasswordHash& password, Deadline deadline);
    Result<bool> set_lib_access(std::string_view login, bool lib_access, Deadline deadline);
    // Removes the player and every sign-in of theirs.
    Result<bool> remove_player(std::string_view login, Deadline deadline);
    // At most `limit` players whose logins sort after `after`, in login order.
    Result<std::vector<Player>> list_players(std::string_view after, std::size_t limit, Deadline deadline);

    // Sign-ins. `now` is seconds since the epoch.
    Result<void> add_sign_in(const SignIn& sign_in, Deadline deadline);
    // The login of a live refresh token, which ends with this call: of two calls with the same
    // token, on any instances, exactly one gets it.
    Result<std::optional<std::string>> redeem_refresh(std::string_view digest, std::int64_t now, Deadline deadline);
    Result<std::optional<std::string>> access_login(std::string_view digest, std::int64_t now, Deadline deadline);
    // Ends a live access token and its refresh token; false when it is not one.
    Result<bool> end_access(std::string_view digest, std::int64_t now, Deadline deadline);
    // Ends every sign-in of the player; how many there were.
    Result<std::int64_t> end_sign_ins(std::string_view login, Deadline deadline);
    // Drops sign-ins whose both tokens expired and failed sign-ins older than `failures_before_ms`.
    Result<std::int64_t> purge(std::int64_t now, std::int64_t failures_before_ms, Deadline deadline);

    // Failed sign-ins. Times are milliseconds since the epoch.
    Result<std::int64_t> address_failures(std::string_view address, std::int64_t since_ms, Deadline deadline);
    // Counts an attempt of `login` from `address` as failed until end_attempt(succeeded = true),
    // unless the address already has `limit` failures (and running attempts) since `since_ms`.
    Result<Attempt> begin_attempt(std::string_view address, std::string_view login, std::int64_t now_ms, std::int64_t since_ms,
                                  std::int64_t limit, Deadline deadline);
    Result<void> end_attempt(std::string_view id, bool succeeded, Deadline deadline);

private:
    std::unique_ptr<ConnectionPool> pool_;
};

}  // namespace quill::server::storage
