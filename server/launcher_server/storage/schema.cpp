/*
 * Brings a database to the newest schema by replaying numbered lists of SQL statements. The
 * position of a list is its version: kVersion1 sits at index 0 and leads from version 0 to 1, and
 * the number of lists is the version the server knows. migrate() takes the lock first, then reads
 * the stored version, runs what is missing, records the new number and commits, so a second
 * instance that waited on the lock finds the work done.
 */
#include "schema.hpp"

#include <array>

namespace quill::server::storage {
namespace {

// Times are seconds (tokens) or milliseconds (failed sign-ins) since the epoch; booleans 0 or 1;
// password salts and hashes hexadecimal, so that the same statements serve both databases.
constexpr std::array<std::string_view, 6> kVersion1{
    R"(CREATE TABLE players (
        login TEXT PRIMARY KEY,
        uuid TEXT NOT NULL UNIQUE,
        lib_access INTEGER NOT NULL CHECK (lib_access IN (0, 1)),
        password_scheme TEXT NOT NULL,
        password_iterations BIGINT NOT NULL,
        password_salt TEXT NOT NULL,
        password_hash TEXT NOT NULL))",
    R"(CREATE TABLE sign_ins (
        access_digest TEXT PRIMARY KEY,
        refresh_digest TEXT UNIQUE,
        login TEXT NOT NULL REFERENCES players (login) ON DELETE CASCADE,
        issued_at BIGINT NOT NULL,
        access_expires_at BIGINT NOT NULL,
        refresh_expires_at BIGINT NOT NULL))",
    "CREATE INDEX sign_ins_by_login ON sign_ins (login)",
    R"(CREATE TABLE failed_sign_ins (
        id TEXT PRIMARY KEY,
        address TEXT NOT NULL,
        login TEXT NOT NULL,
        at_ms BIGINT NOT NULL))",
    "CREATE INDEX failed_sign_ins_by_address ON failed_sign_ins (address, at_ms)",
    "CREATE INDEX failed_sign_ins_by_login ON failed_sign_ins (login, at_ms)",
};

// Appending here raises known_schema_version() by one; reordering would make stored versions point
// at the wrong statements.
const std::vector<std::span<const std::string_view>>& migrations() {
    static const std::vector<std::span<const std::string_view>> all{kVersion1};
    return all;
}

}  // namespace

std::int64_t known_schema_version() { return static_cast<std::int64_t>(migrations().size()); }

Result<std::int64_t> migrate(SqlConnection& connection, Deadline deadline) {
    if (auto r = connection.begin_serialised("quillstone-launcher-server schema", deadline); !r) return std::unexpected(r.error());
    // Each failure after the transaction has begun leaves through here; the rollback's own result
    // is dropped so that the caller gets the first error.
    const auto rollback = [&](const Error& error) -> Result<std::int64_t> {
        (void)connection.run("ROLLBACK", {}, deadline);
        return std::unexpected(error);
    };
    if (auto r = connection.run("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)", {}, deadline); !r) {
        return rollback(r.error());
    }
    auto rows = connection.run("SELECT max(version) FROM schema_version", {}, deadline);
    if (!rows) return rollback(rows.error());
    std::int64_t version = 0;
    // max() over an empty table answers one row holding NULL, which is no number, so a new
    // database keeps version 0.
    if (!rows->empty() && std::holds_alternative<std::int64_t>(rows->front().at(0))) version = std::get<std::int64_t>(rows->front()[0]);
    if (version > known_schema_version()) {
        return rollback(Error{ErrorKind::InvalidData, "the database's schema is version " + std::to_string(version) +
                                                          ", newer than this server knows (" + std::to_string(known_schema_version()) +
                                                          "): run the newer server, or restore a backup made for this one"});
    }
    // From version 0 with one known migration this runs index 0 alone, and an error there names
    // version 1; an up-to-date database skips the loop.
    for (auto next = version; next < known_schema_version(); ++next) {
        for (const auto statement : migrations()[static_cast<std::size_t>(next)]) {
            if (auto r = connection.run(statement, {}, deadline); !r) {
                return rollback(Error{r.error().kind, "migration to version " + std::to_string(next + 1) + ": " + r.error().message});
            }
        }
    }
    // The old row goes before the new one comes, so the table holds a single version.
    if (version < known_schema_version()) {
        const SqlValue parameters[] = {known_schema_version()};
        if (auto r = connection.run("DELETE FROM schema_version", {}, deadline); !r) return rollback(r.error());
        if (auto r = connection.run("INSERT INTO schema_version (version) VALUES ($1)", parameters, deadline); !r) {
            return rollback(r.error());
        }
    }
    if (auto r = connection.run("COMMIT", {}, deadline); !r) return rollback(r.error());
    return known_schema_version();
}

}  // namespace quill::server::storage
