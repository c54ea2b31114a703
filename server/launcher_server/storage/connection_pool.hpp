#pragma once
// A bounded set of database connections shared by every thread of the server: a call borrows one
// for its statements, waiting no longer than its deadline for one to be free; a connection that
// broke is dropped on return and a new one opened on demand, so the server recovers by itself
// once the database is back.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sql_connection.hpp"

namespace quill::server::storage {

class ConnectionPool {
public:
    using Opener = std::function<Result<std::unique_ptr<SqlConnection>>(Deadline)>;

    ConnectionPool(Opener opener, std::size_t size);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> connection) : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        SqlConnection& operator*() const { return *connection_; }
        SqlConnection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<SqlConnection> connection_;
    };

    Result<Lease> acquire(Deadline deadline);

private:
    void give_back(std::unique_ptr<SqlConnection> connection);

    const Opener opener_;
    const std::size_t size_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    std::size_t lent_or_opening_ = 0;
};

}  // namespace quill::server::storage
