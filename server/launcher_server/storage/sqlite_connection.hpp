#pragma once
// SQLite: one file, WAL mode, owner-only; each connection waits for the write lock no longer than
// the call's deadline, and a statement running past it is interrupted.

#include <filesystem>
#include <memory>

#include "sql_connection.hpp"

namespace quill::server::storage {

// Opens (creating when missing) the database file, its folder owner-only when made here.
Result<std::unique_ptr<SqlConnection>> open_sqlite(const std::filesystem::path& file, Deadline deadline);

}  // namespace quill::server::storage
