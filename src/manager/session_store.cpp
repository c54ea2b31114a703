/*
 * A name's hash picks one of sixteen shards; readers share its lock and a writer holds it alone,
 * so names in different shards never wait for each other.
 */
#include "manager/session_store.hpp"

#include <functional>
#include <mutex>
#include <shared_mutex>

namespace quill::manager {

SessionStore::Shard& SessionStore::shard_for(std::string_view name) {
    return shards_[std::hash<std::string_view>{}(name) % kShards];
}

const SessionStore::Shard& SessionStore::shard_for(std::string_view name) const {
    return shards_[std::hash<std::string_view>{}(name) % kShards];
}

Json SessionStore::get(std::string_view name) const {
    const Shard& shard = shard_for(name);
    std::shared_lock lock(shard.lock);
    const auto it = shard.values.find(std::string(name));
    // The copy is made while the lock is still held; a stored null looks like a missing name.
    return it == shard.values.end() ? Json(nullptr) : it->second;
}

void SessionStore::set(std::string name, Json value) {
    // Picked before `name` is moved from below.
    Shard& shard = shard_for(name);
    std::unique_lock lock(shard.lock);
    shard.values.insert_or_assign(std::move(name), std::move(value));
}

}  // namespace quill::manager
