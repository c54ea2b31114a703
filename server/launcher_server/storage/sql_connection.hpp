#pragma once
// One connection to a database, as the storage speaks to both SQLite and PostgreSQL: statements
// with numbered parameters ($1, $2, ...), never text pasted into SQL, each with a deadline.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.hpp"

namespace quill::server::storage {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A parameter or a column's value: NULL, a whole number or text.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs one statement; the rows it returns. A failure past the deadline or of the connection
    // itself leaves the connection broken().
    virtual Result<std::vector<SqlRow>> run(std::string_view sql, std::span<const SqlValue> parameters, Deadline deadline) = 0;
    // Starts a transaction that will write, serialised with every other such transaction on the
    // same `key` (SQLite: with every writer; PostgreSQL: through an advisory lock on the key).
    virtual Result<void> begin_serialised(std::string_view key, Deadline deadline) = 0;
    // A connection that failed at its transport (the database went away, a deadline passed
    // mid-statement) and must not be used again.
    virtual bool broken() const = 0;
};

// A whole number or text of a row, with a clear failure for anything else.
Result<std::int64_t> number_at(const SqlRow& row, std::size_t column);
Result<std::string> text_at(const SqlRow& row, std::size_t column);

// The failure of a wait on the database that ran out of time.
inline std::unexpected<Error> deadline_passed() { return fail(ErrorKind::Unavailable, "the database did not answer in time"); }

}  // namespace quill::server::storage
