/*
 * Runs SQL on PostgreSQL through libpq's non-blocking calls, so that waits for the server's
 * answers are bounded by the caller's deadline. open_postgres() checks the URL, drives the
 * connection handshake and returns a PostgresConnection; its run() sends one statement, collects
 * the rows and turns failures into errors. A lost connection or a missed deadline marks the object
 * broken for good, and its owner has to replace it.
 */
#include "postgres_connection.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <charconv>

namespace quill::server::storage {
namespace {

// The column types answered as whole numbers (int2, int4, int8, oid); the rest as text.
bool is_whole_number_type(Oid type) { return type == 20 || type == 21 || type == 23 || type == 26; }

// Waits until the connection's socket is ready for `events`; false when the deadline passes first.
bool wait_for(PGconn* conn, short events, Deadline deadline) {
    // The time left is worked out anew on each round, so a signal (EINTR) or a poll that ends
    // empty does not extend the deadline. One poll lasts at most 60,000 ms, which also keeps the
    // value within an int. Less than a full millisecond left rounds to 0 and counts as passed.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{PQsocket(conn), events, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

struct ConnDeleter {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// Keeps an error to one line of log; a null text gives an empty string.
std::string first_line(const char* text) {
    std::string line = text == nullptr ? "" : text;
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    return line;
}

// One libpq connection, owned until destruction. broken_ is only ever set, never cleared: after a
// failure midway the state of the conversation is unknown, so run() refuses further statements.
class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(std::unique_ptr<PGconn, ConnDeleter> conn) : conn_(std::move(conn)) {}

    Result<std::vector<SqlRow>> run(std::string_view sql, std::span<const SqlValue> parameters, Deadline deadline) override {
        if (broken_) return fail(ErrorKind::Unavailable, "postgresql: the connection is lost");
        // Holds the digits that values points to. It has its full size from the start, because
        // growing would move the strings and leave those pointers dangling. A parameter that is
        // neither number nor text keeps its null pointer, which libpq sends as SQL NULL.
        std::vector<std::string> texts(parameters.size());
        std::vector<const char*> values(parameters.size(), nullptr);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
                values[i] = text->c_str();
            }
        }
        const std::string statement(sql);
        // The null type list lets the server infer the parameter types, and the last 0 asks for
        // results as text, which is why whole numbers are parsed below.
        if (PQsendQueryParams(conn_.get(), statement.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                              nullptr, 0) != 1) {
            return lost();
        }
        // Sends what libpq buffered, then reads until the whole answer is in.
        for (;;) {
            const int flushed = PQflush(conn_.get());
            if (flushed == 0) break;
            if (flushed < 0) return lost();
            // Waits for input too: a server that is itself blocked on sending may not read the
            // rest of the statement until its output is taken in.
            if (!wait_for(conn_.get(), POLLOUT | POLLIN, deadline)) return cancel();
            if (PQconsumeInput(conn_.get()) != 1) return lost();
        }
        std::vector<SqlRow> rows;
        std::optional<Error> error;
        for (;;) {
            // PQgetResult would block while the answer is incomplete and ignore the deadline, so
            // input is taken in until libpq is no longer busy.
            while (PQisBusy(conn_.get()) == 1) {
                if (!wait_for(conn_.get(), POLLIN, deadline)) return cancel();
                if (PQconsumeInput(conn_.get()) != 1) return lost();
            }
            ResultPtr result(PQgetResult(conn_.get()));
            // A null result marks the end of the answer. libpq accepts no new statement before it,
            // so the loop goes on reading after an error as well.
            if (!result) break;
            const auto status = PQresultStatus(result.get());
            if (status == PGRES_TUPLES_OK) {
                for (int r = 0; r < PQntuples(result.get()); ++r) {
                    SqlRow& row = rows.emplace_back();
                    for (int c = 0; c < PQnfields(result.get()); ++c) {
                        if (PQgetisnull(result.get(), r, c) == 1) {
                            row.emplace_back(std::monostate{});
                            continue;
                        }
                        const char* text = PQgetvalue(result.get(), r, c);
                        const auto length = static_cast<std::size_t>(PQgetlength(result.get(), r, c));
                        if (is_whole_number_type(PQftype(result.get(), c))) {
                            std::int64_t number = 0;
                            std::from_chars(text, text + length, number);
                            row.emplace_back(number);
                        } else {
                            row.emplace_back(std::string(text, length));
                        }
                    }
                }
            } else if (status != PGRES_COMMAND_OK && !error) {
                // Only the first error is kept.
                error = Error{ErrorKind::Library, "postgresql: " + first_line(PQresultErrorMessage(result.get()))};
            }
        }
        // Tested before the statement's error, so that a dropped connection is reported as
        // Unavailable and marked broken rather than passed off as an SQL failure.
        if (PQstatus(conn_.get()) != CONNECTION_OK) return lost();
        if (error) return std::unexpected(*error);
        return rows;
    }

    // Opens a transaction and takes an advisory lock on the key's 64-bit hash, so transactions
    // that use the same key run one after another. The lock lasts until the transaction ends,
    // which is left to the caller. Two keys with equal hashes merely wait for each other. The wait
    // for the lock counts against the deadline.
    Result<void> begin_serialised(std::string_view key, Deadline deadline) override {
        if (auto r = run("BEGIN", {}, deadline); !r) return std::unexpected(r.error());
        const SqlValue parameters[] = {std::string(key)};
        if (auto r = run("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", parameters, deadline); !r) {
            return std::unexpected(r.error());
        }
        return {};
    }

    bool broken() const override { return broken_ || PQstatus(conn_.get()) != CONNECTION_OK; }

private:
    std::unexpected<Error> lost() {
        broken_ = true;
        return fail(ErrorKind::Unavailable, "postgresql: " + first_line(PQerrorMessage(conn_.get())));
    }
    // Past the deadline: asks the server to stop the statement, and never uses this connection again.
    std::unexpected<Error> cancel() {
        // The rest of the abandoned answer could still arrive and be mistaken for the next
        // statement's, so the connection is given up whether or not the cancel request gets
        // through.
        broken_ = true;
        if (PGcancel* canceller = PQgetCancel(conn_.get())) {
            char ignored[256];
            PQcancel(canceller, ignored, sizeof ignored);
            PQfreeCancel(canceller);
        }
        return deadline_passed();
    }

    std::unique_ptr<PGconn, ConnDeleter> conn_;
    bool broken_ = false;
};

}  // namespace

// Parses the URL without connecting and refuses one that carries a password. Both the message and
// the option list are allocated by libpq and must be freed with its own functions.
Result<void> check_postgres_url(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (options == nullptr) {
        std::string text = first_line(error);
        PQfreemem(error);
        return fail(ErrorKind::InvalidInput, "not a PostgreSQL URL: " + text);
    }
    bool has_password = false;
    for (auto* option = options; option->keyword != nullptr; ++option) {
        // An empty password, as in "user:@host", does not count as one.
        if (std::string_view(option->keyword) == "password" && option->val != nullptr && option->val[0] != '\0') has_password = true;
    }
    PQconninfoFree(options);
    if (has_password) {
        return fail(ErrorKind::InvalidInput,
                    "the database URL carries a password; put it in a file (database_password_file) or in ~/.pgpass instead");
    }
    return {};
}

Result<std::unique_ptr<SqlConnection>> open_postgres(const PostgresTarget& target, Deadline deadline) {
    if (auto checked = check_postgres_url(target.url); !checked) return std::unexpected(checked.error());
    // Two parallel arrays, each ended by a null pointer. libpq lets later keywords win, so the
    // name and the password given here override what the URL in dbname sets. The pointers borrow
    // from target, which must outlive the call that starts the connection.
    std::vector<const char*> keys{"dbname", "application_name"};
    std::vector<const char*> values{target.url.c_str(), "quillstone-launcher-server"};
    if (target.password) {
        keys.push_back("password");
        values.push_back(target.password->c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // dbname holding a URL is expanded into its parts (expand_dbname = 1).
    std::unique_ptr<PGconn, ConnDeleter> conn(PQconnectStartParams(keys.data(), values.data(), 1));
    if (!conn) return fail(ErrorKind::Library, "postgresql: out of memory");
    if (PQstatus(conn.get()) == CONNECTION_BAD) {
        return fail(ErrorKind::Unavailable, "postgresql: " + first_line(PQerrorMessage(conn.get())));
    }
    // libpq's protocol for a non-blocking connect: begin as if it had asked to write, wait for the
    // direction it last named, then poll again. The socket may change between polls, so wait_for()
    // fetches it each time.
    for (auto state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;) {
        if (state == PGRES_POLLING_FAILED) return fail(ErrorKind::Unavailable, "postgresql: " + first_line(PQerrorMessage(conn.get())));
        if (!wait_for(conn.get(), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) return deadline_passed();
        state = PQconnectPoll(conn.get());
    }
    // Without this, sending a large statement could block inside libpq past the deadline; run()'s
    // flush loop relies on it.
    if (PQsetnonblocking(conn.get(), 1) != 0) return fail(ErrorKind::Library, "postgresql: cannot stop blocking");
    auto connection = std::make_unique<PostgresConnection>(std::move(conn));
    // Fewer notices in the server's log ("relation already exists, skipping").
    if (auto r = connection->run("SET client_min_messages = warning", {}, deadline); !r) return std::unexpected(r.error());
    return std::unique_ptr<SqlConnection>(std::move(connection));
}

}  // namespace quill::server::storage
