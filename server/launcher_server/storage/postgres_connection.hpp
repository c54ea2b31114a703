#pragma once
// PostgreSQL through libpq: connecting, every statement and its answer waited for no longer than
// the call's deadline (past it the statement is cancelled and the connection dropped).

#include <memory>
#include <optional>
#include <string>

#include "sql_connection.hpp"

namespace quill::server::storage {

struct PostgresTarget {
    std::string url;                      // postgresql://USER@HOST[:PORT]/NAME[?OPTIONS], without a password
    std::optional<std::string> password;  // read from the operator's password file, if any
};

// Fails when the URL carries a password: it belongs in a file (or libpq's own ~/.pgpass).
Result<void> check_postgres_url(const std::string& url);

Result<std::unique_ptr<SqlConnection>> open_postgres(const PostgresTarget& target, Deadline deadline);

}  // namespace quill::server::storage
