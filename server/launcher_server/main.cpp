// launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR] [--launcher-image PATH]
//                 [--state DIR] [--max-failed-sign-ins N] [--failed-sign-in-window SECONDS]
//                 [--chunk-size BYTES] [--misbehave MODE] [--trickle-ms N]
// launcher-server add-user [--data DIR] [--lib-access yes|no] LOGIN   (password on standard input)
//
// The reference launcher server for development and tests. With no options it serves the
// development setup this build was sealed with: the configured port, the development key pair from
// the build tree and the development data the build assembled from server/data (each build with
// the starter stand-in at its starter path). --port 0 picks a free port. The launcher
// offered as an update is the file given with --launcher-image, else DATA_DIR/launcher/launcher.bin
// when that exists; without either no update is offered. --state keeps refresh tokens in a folder
// so that launchers can resume their sign-in after a restart. Build files go out in chunks of
// --chunk-size bytes (65536 by default). --misbehave makes the server a hostile peer on purpose, for
// tests: stall, close-mid-file, negative-chunk and huge-chunk break every download off after the
// first chunk of its first file with contents (sending nothing more, closing, announcing a chunk
// of -1 bytes or of 1 GiB); skip-file answers the first file of each download that it would serve
// as not served; overrun-file sends 64 MiB more after each file's contents; catalogue-bomb answers
// the catalogue with one build document of 200,000 more distinct members; endless-items announces
// 2147483647 builds and sends copies until the client closes; trickle sends every byte after the
// handshake's alone, --trickle-ms (1000 by default) after the one before. Once listening it prints
// "listening on 127.0.0.1:PORT" on stdout.
//
// add-user adds a player to the data folder (by default server/data, whose users.json the
// assembled data links to), or changes an existing player's password (and, when given, library
// access) keeping its UUID. The password is one line on standard input, never an
// argument, so that it shows up in no process list or shell history.

#include <csignal>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "option_number.hpp"
#include "config/config_state.hpp"
#include "default_paths.hpp"
#include "launcher_server.hpp"
#include "platform/files.hpp"
#include "quill_build_settings.hpp"
#include "users.hpp"

using namespace quill;
using server::parse_number;

namespace {

int usage(const std::string& problem) {
    std::cerr << "launcher-server: " << problem
              << "\nusage: launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR] [--launcher-image PATH]"
                 "\n                       [--state DIR] [--max-failed-sign-ins N] [--failed-sign-in-window SECONDS]"
                 "\n                       [--chunk-size BYTES] [--trickle-ms N] [--misbehave stall|close-mid-file|negative-chunk|"
                 "huge-chunk|skip-file|overrun-file|catalogue-bomb|endless-items|trickle]"
                 "\n       launcher-server add-user [--data DIR] [--lib-access yes|no] LOGIN   (password on standard input)\n";
    return 2;
}

int add_user_command(int argc, char** argv) {
    std::filesystem::path data_dir = server::source_data_dir();
    std::optional<bool> lib_access;
    std::optional<std::string> login;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--data" || option == "--lib-access") {
            if (i + 1 >= argc) return usage("missing value for " + std::string(option));
            const std::string value = argv[++i];
            if (option == "--data") {
                data_dir = value;
            } else if (value == "yes" || value == "no") {
                lib_access = value == "yes";
            } else {
                return usage("--lib-access takes yes or no, not " + value);
            }
        } else if (option.starts_with("--") || login) {
            return usage("unexpected argument " + std::string(option));
        } else {
            login = option;
        }
    }
    if (!login) return usage("add-user needs a login");
    std::string password;
    if (!std::getline(std::cin, password)) return usage("no password on standard input");
    if (password.ends_with('\r')) password.pop_back();
    auto added = server::add_user(data_dir, *login, password, lib_access);
    if (!added) {
        std::cerr << "launcher-server: " << added.error() << '\n';
        return 1;
    }
    std::cout << (added->created ? "added" : "changed") << " user " << added->user.login << " ("
              << stream::uuid_to_string(added->user.uuid) << ", lib_access " << (added->user.lib_access ? "yes" : "no")
              << ") in " << server::users_file(data_dir).string() << std::endl;
    return 0;
}

// The offered launcher: the given file, else the data folder's when there is one.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load_launcher_image(
    const std::optional<std::filesystem::path>& given, const std::filesystem::path& data_dir) {
    std::filesystem::path path;
    if (given) {
        path = *given;
    } else {
        path = data_dir / "launcher" / "launcher.bin";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    }
    auto image = platform::read_whole_file(path);
    if (!image) return std::unexpected("cannot read launcher image " + path.string() + ": " + image.error().message);
    return std::move(*image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "add-user") return add_user_command(argc, argv);
    const auto& env = config::protocol_env();
    if (!env) return usage("the build's protocol settings do not decode: " + env.error().message);
    long port = env->connection.port;
    std::filesystem::path key_path = server::default_key_path();
    std::filesystem::path data_dir = server::default_data_dir();
    std::optional<std::filesystem::path> launcher_image_path;
    std::optional<std::filesystem::path> state_dir;
    server::SignInLimit sign_in_limit;
    server::Behaviour behaviour;

    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return usage("missing value for " + std::string(option));
        const std::string value = argv[++i];
        if (option == "--port") {
            const auto number = parse_number(value, 0, 65535);
            if (!number) return usage("not a port: " + value);
            port = *number;
        } else if (option == "--state") {
            state_dir = value;
        } else if (option == "--max-failed-sign-ins") {
            const auto number = parse_number(value, 1, 1000000);
            if (!number) return usage("--max-failed-sign-ins takes a number from 1 to 1000000, not " + value);
            sign_in_limit.limit = static_cast<std::size_t>(*number);
        } else if (option == "--failed-sign-in-window") {
            const auto number = parse_number(value, 1, 7 * 24 * 3600);
            if (!number) return usage("--failed-sign-in-window takes seconds from 1 to 604800, not " + value);
            sign_in_limit.window = std::chrono::seconds(*number);
        } else if (option == "--chunk-size") {
            const auto number = parse_number(value, 1, 16 * 1024 * 1024);
            if (!number) return usage("--chunk-size takes bytes from 1 to 16777216, not " + value);
            behaviour.chunk_size = static_cast<std::size_t>(*number);
        } else if (option == "--trickle-ms") {
            const auto number = parse_number(value, 1, 600000);
            if (!number) return usage("--trickle-ms takes milliseconds from 1 to 600000, not " + value);
            behaviour.trickle_interval = std::chrono::milliseconds(*number);
        } else if (option == "--misbehave") {
            const auto fault = server::fault_named(value);
            if (!fault) return usage("unknown misbehaviour " + value);
            behaviour.fault = *fault;
        } else if (option == "--key") {
            key_path = value;
        } else if (option == "--data") {
            data_dir = value;
        } else if (option == "--launcher-image") {
            launcher_image_path = value;
        } else {
            return usage("unknown option " + std::string(option));
        }
    }

    auto key = server::ServerKey::load_pem(key_path);
    if (!key) return usage(key.error());
    auto launcher_image = load_launcher_image(launcher_image_path, data_dir);
    if (!launcher_image) return usage(launcher_image.error());
    server::ServerSetup setup{
        .key = std::move(*key),
        .magic_value = env->handshake.magic_value,
        .handshake_mask = build_settings::kHandshakeMask,
        .data_dir = data_dir,
        .launcher_image = std::move(*launcher_image),
        .state_dir = std::move(state_dir),
        .sign_in_limit = sign_in_limit,
        .behaviour = behaviour,
    };
    auto server = server::LauncherServer::listen(std::move(setup), static_cast<std::uint16_t>(port));
    if (!server) {
        std::cerr << "launcher-server: " << server.error() << '\n';
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "listening on 127.0.0.1:" << (*server)->port() << std::endl;
    (*server)->run();
    return 0;
}
