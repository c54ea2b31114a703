#pragma once
// Running the server as a service: the database opened (migrated), the builds read, the listener,
// the HTTP side port and the control socket up; SIGHUP reloads the builds, SIGTERM (and SIGINT)
// stops accepting, lets running exchanges finish within the stop grace, then ends. Expired tokens
// and old failed sign-ins are purged every minute. Logs one line per event on standard error.

#include <filesystem>

#include "settings.hpp"

namespace quill::server {

// `run_database`: where the development setup without a state folder keeps this run's database
// (removed when the run ends). The process's exit code.
int serve(const Settings& settings, const std::filesystem::path& run_database);

}  // namespace quill::server
