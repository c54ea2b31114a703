#include "sqlite_connection.hpp"

#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quill::server::storage {
namespace {

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {
        // A statement that runs past its call's deadline is interrupted.
        sqlite3_progress_handler(db_, 1000, &SqliteConnection::past_deadline, this);
    }
    ~SqliteConnection() override { sqlite3_close_v2(db_); }
    // The progress handler holds this object's address and the destructor closes db_, so a copy
    // would leave two owners of one handle.
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Result<std::vector<SqlRow>> run(std::string_view sql, std::span<const SqlValue> parameters, Deadline deadline) override {
        deadline_ = deadline;
        // Whole milliseconds, rounded towards zero: with 0.8 ms left the call already counts as
        // late. The cap of 1 << 30 below keeps the wait within an int.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return deadline_passed();
        sqlite3_busy_timeout(db_, static_cast<int>(std::min<long long>(left, 1 << 30)));

        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) return failure();
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            // SQLite numbers $ parameters by their first appearance, not by their digits: in SET
            // lib_access = $2 WHERE login = $1 the name $2 has index 1. Looking the name up puts
            // each value in its place, and a name used twice is bound once.
            const int index = sqlite3_bind_parameter_index(raw, name.c_str());
            if (index == 0) continue;
            int bound = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                bound = sqlite3_bind_int64(raw, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
                bound = sqlite3_bind_text(raw, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            } else {
                bound = sqlite3_bind_null(raw, index);
            }
            if (bound != SQLITE_OK) return failure();
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) {
                // A lock wait that ends at the deadline returns SQLITE_BUSY rather than
                // SQLITE_INTERRUPT; the clock check reports both alike.
                if (step == SQLITE_INTERRUPT || Clock::now() >= deadline) return deadline_passed();
                return failure();
            }
            SqlRow& row = rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(raw); ++column) {
                switch (sqlite3_column_type(raw, column)) {
                    case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
                    case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(raw, column))); break;
                    default: {
                        // Other types are read as text. The byte count is asked for after the
                        // conversion, and it keeps text with embedded zero bytes whole.
                        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                        row.emplace_back(std::string(text == nullptr ? "" : text, static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
                    }
                }
            }
        }
        return rows;
    }

    Result<void> begin_serialised(std::string_view, Deadline deadline) override {
        // IMMEDIATE takes the file's one write lock now (waiting for it up to the deadline), so two
        // writers never both read and then both write.
        if (auto r = run("BEGIN IMMEDIATE", {}, deadline); !r) return std::unexpected(r.error());
        return {};
    }

    bool broken() const override { return false; }

private:
    static int past_deadline(void* self) { return Clock::now() >= static_cast<SqliteConnection*>(self)->deadline_ ? 1 : 0; }
    std::unexpected<Error> failure() const {
        const int code = sqlite3_errcode(db_);
        const auto kind = code == SQLITE_BUSY || code == SQLITE_LOCKED ? ErrorKind::Unavailable : ErrorKind::Library;
        return fail(kind, std::string("sqlite: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    Deadline deadline_{};
};

}  // namespace

Result<std::unique_ptr<SqlConnection>> open_sqlite(const std::filesystem::path& file, Deadline deadline) {
    std::error_code ec;
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // True only when a folder was made, so an existing one keeps its mode.
    if (std::filesystem::create_directories(folder, ec)) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    if (!std::filesystem::is_directory(folder, ec)) return fail(ErrorKind::Os, "cannot make the folder " + folder.string());
    // Made owner-only before SQLite opens it; its WAL companions take the file's mode.
    const int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (made < 0) return fail(ErrorKind::Os, "cannot open " + file.string() + ": " + std::strerror(errno));
    ::close(made);
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails; wrapping it before the check lets the
    // destructor close it.
    auto connection = std::make_unique<SqliteConnection>(raw);
    if (opened != SQLITE_OK) return fail(ErrorKind::Os, "sqlite: cannot open " + file.string() + ": " + sqlite3_errstr(opened));
    // foreign_keys is a setting of the connection, not of the file, so it is set at each opening;
    // the cascade from players to sign_ins depends on it.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        if (auto r = connection->run(pragma, {}, deadline); !r) return fail("sqlite: " + file.string() + ": ", r.error());
    }
    return std::unique_ptr<SqlConnection>(std::move(connection));
}

}  // namespace quill::server::storage
