#pragma once
// The interface's name-to-value store that survives restarts: one encrypted file in the
// application data folder, read whole and rewritten whole on every call; nothing is kept in memory.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "common/json.hpp"
#include "manager/store_key.hpp"
#include "platform/files.hpp"

namespace quill::manager {

inline constexpr std::string_view kStoreFileName = "source.json";

// Everything a call needs; the command bodies fill it from the process-wide values, tests with
// their own.
struct PersistentStore {
    Result<std::filesystem::path> folder;  // the application data folder, or why there is none
    StoreKeySource key_source;
    std::ostream* diagnostics = nullptr;     // where failures the caller need not see are written
    platform::Flush flush = platform::Flush::Yes;
};

// The value stored under `name`, or null (also when there is no file yet: nothing is created). A
// plaintext that is not a JSON object is reported on `diagnostics` and replaced by {}.
Result<Json> get_value(const PersistentStore& store, std::string_view name);

// Stores `value` under `name`, replacing any earlier value; creates the folder and the file when
// missing. A failure leaves the file as it was.
Result<void> set_value(const PersistentStore& store, const std::string& name, const Json& value);

}  // namespace quill::manager
