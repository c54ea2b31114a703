/*
 * Turns the settings into a database name, then the name into an open storage; between the two
 * steps a caller can put in a name of its own when the settings give none, as serve() does.
 */
#include "open_database.hpp"

namespace quill::server {

Result<std::optional<storage::DatabaseName>> named_database(const Settings& settings) {
    if (settings.database) {
        auto name = storage::parse_database_name(*settings.database);
        if (!name) return std::unexpected(name.error());
        return std::optional(std::move(*name));
    }
    if (settings.state) return std::optional<storage::DatabaseName>(storage::SqliteFile{*settings.state / "launcher.sqlite"});
    return std::optional<storage::DatabaseName>{};
}

Result<std::unique_ptr<storage::Storage>> open_database(storage::DatabaseName name, const Settings& settings) {
    // Set on this by-value copy, so the name the caller keeps for its log lines is unchanged.
    if (auto* postgres = std::get_if<storage::PostgresUrl>(&name)) postgres->password_file = settings.database_password_file;
    // Opening waits for the schema lock while another instance migrates.
    return storage::Storage::open(name, settings.database_connections, storage::Clock::now() + std::chrono::seconds(60));
}

}  // namespace quill::server
