#pragma once
// The database's schema as numbered migrations, the same statements for SQLite and PostgreSQL.
// A new version appends a migration; none is ever changed once released.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sql_connection.hpp"

namespace quill::server::storage {

// The newest schema this server knows.
std::int64_t known_schema_version();

// Brings the schema up to the known version under a lock (two instances may start together), in
// one transaction. Fails, changing nothing, on a schema newer than this server knows. The version
// the database has afterwards.
Result<std::int64_t> migrate(SqlConnection& connection, Deadline deadline);

}  // namespace quill::server::storage
