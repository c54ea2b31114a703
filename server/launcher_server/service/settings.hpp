#pragma once
// What an operator sets: the configuration file (TOML, /etc/quillstone-launcher-server/server.toml
// by default when it exists), then the command line's options over it. Without a configuration
// file and without --database the server runs the development setup: the build's development key
// and data, the data folder's users.json imported at start into a database of its own, and
// cheap password hashes (1,000 iterations).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/sign_in_limit.hpp"
#include "common/error.hpp"
#include "exchanges/behaviour.hpp"

namespace quill::server {

inline constexpr std::string_view kDefaultConfigFile = "/etc/quillstone-launcher-server/server.toml";
inline constexpr std::uint32_t kDevelopmentPasswordIterations = 1000;

struct Settings {
    std::optional<std::filesystem::path> config_file;  // the one that was read
    std::string listen = "127.0.0.1";
    std::uint16_t port = 0;
    std::filesystem::path key;
    std::filesystem::path data;
    std::optional<std::filesystem::path> state;
    std::optional<std::string> database;
    std::optional<std::filesystem::path> database_password_file;
    std::size_t database_connections = 8;
    std::chrono::milliseconds database_timeout{5000};
    std::optional<std::filesystem::path> launcher_image;
    std::optional<std::uint32_t> password_iterations;  // none: 600,000, or 1,000 in the development setup
    SignInLimit sign_in_limit{};
    std::size_t max_connections = 256;
    std::optional<std::chrono::seconds> stop_grace;  // none: 30 s, or 2 s in the development setup
    std::string health_listen = "127.0.0.1";
    std::optional<std::uint16_t> health_port;
    std::vector<std::string> proxy_from;
    Behaviour behaviour{};  // tests only: command line, never the file

    // No configuration file and no database named: the development setup.
    bool development() const { return !config_file && !database; }
    std::uint32_t iterations() const;
    std::chrono::seconds grace() const;
};

// The settings from `--config FILE` (or the default file when it exists, unless --no-config) and
// the options in `arguments` over them. `defaults` holds the build's development values (port,
// key, data). Options this function does not know are left for the caller in `rest`.
Result<Settings> read_settings(std::span<const std::string> arguments, Settings defaults, std::vector<std::string>* rest = nullptr);

// The options read_settings() knows, for the usage text.
std::string_view settings_usage();

}  // namespace quill::server
