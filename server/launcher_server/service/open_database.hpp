#pragma once
// The database the settings name, for the server and every operator command alike.

#include <memory>
#include <optional>

#include "settings.hpp"
#include "storage/storage.hpp"

namespace quill::server {

// --database (or `database` in the file); else STATE/launcher.sqlite when a state folder is set;
// else none (the development setup without a state folder gives each server run a database of its
// own).
Result<std::optional<storage::DatabaseName>> named_database(const Settings& settings);

// Opens it (with the password file, when one is set) and brings its schema up to date.
Result<std::unique_ptr<storage::Storage>> open_database(storage::DatabaseName name, const Settings& settings);

}  // namespace quill::server
