#pragma once
// The interface's in-memory name-to-value store for the life of the process. Sharded, each shard
// under its own reader-writer lock (the platform's: platform/sync.hpp), so that tasks may use it
// alongside the main thread.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/json.hpp"
#include "platform/sync.hpp"

namespace quill::manager {

class SessionStore {
public:
    // A copy of the value stored under `name`, or null.
    Json get(std::string_view name) const;
    // Inserts or replaces.
    void set(std::string name, Json value);

private:
    static constexpr std::size_t kShards = 16;
    struct Shard {
        mutable platform::SharedMutex lock;
        std::unordered_map<std::string, Json> values;
    };
    Shard& shard_for(std::string_view name);
    const Shard& shard_for(std::string_view name) const;

    std::array<Shard, kShards> shards_;
};

}  // namespace quill::manager
