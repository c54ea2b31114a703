/*
 * Lends database connections to threads, at most size_ at a time. acquire() reuses an idle one or
 * opens a new one, and the Lease returns it through give_back() when destroyed. The mutex guards
 * the idle list and the count of those lent or being opened.
 */
#include "connection_pool.hpp"

namespace quill::server::storage {

ConnectionPool::ConnectionPool(Opener opener, std::size_t size) : opener_(std::move(opener)), size_(size == 0 ? 1 : size) {}

ConnectionPool::Lease::~Lease() {
    // A moved-from Lease holds no connection and gives nothing back.
    if (connection_) pool_->give_back(std::move(connection_));
}

Result<ConnectionPool::Lease> ConnectionPool::acquire(Deadline deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            if (connection->broken()) continue;  // dropped: it makes room for a new one
            ++lent_or_opening_;
            return Lease(*this, std::move(connection));
        }
        if (lent_or_opening_ < size_) break;
        if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() && lent_or_opening_ >= size_) {
            return deadline_passed();
        }
    }
    // The place is reserved before unlocking, so others can borrow and return during a slow open
    // without the pool exceeding size_; a failed open frees it again.
    ++lent_or_opening_;
    lock.unlock();
    auto opened = opener_(deadline);
    if (!opened) {
        lock.lock();
        --lent_or_opening_;
        freed_.notify_one();
        return std::unexpected(opened.error());
    }
    return Lease(*this, std::move(*opened));
}

void ConnectionPool::give_back(std::unique_ptr<SqlConnection> connection) {
    std::lock_guard lock(mutex_);
    --lent_or_opening_;
    if (connection->broken()) {
        // The idle ones most likely went with it (the database restarted): new ones instead.
        idle_.clear();
    } else {
        idle_.push_back(std::move(connection));
    }
    freed_.notify_all();
}

}  // namespace quill::server::storage
