// launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR] [--launcher-image PATH]
//
// The reference launcher server for development and tests. With no options it serves the
// development setup this build was sealed with: the configured port, the development key pair from
// the build tree and the sample data in server/data. --port 0 picks a free port. The launcher
// offered as an update is the file given with --launcher-image, else DATA_DIR/launcher/launcher.bin
// when that exists; without either no update is offered. Once listening it prints
// "listening on 127.0.0.1:PORT" on stdout.

#include <csignal>
#include <expected>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_state.hpp"
#include "launcher_server.hpp"
#include "platform/files.hpp"
#include "quill_build_settings.hpp"

using namespace quill;

namespace {

int usage(const std::string& problem) {
    std::cerr << "launcher-server: " << problem << "\nusage: launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR] [--launcher-image PATH]\n";
    return 2;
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
    auto contents = platform::read_file(path);
    if (!contents) return std::unexpected("cannot read launcher image " + path.string() + ": " + contents.error().message);
    if (contents->stopped_by) {
        return std::unexpected("cannot read launcher image " + path.string() + ": " + contents->stopped_by->message);
    }
    return std::move(contents->bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const auto& env = config::protocol_env();
    if (!env) return usage("the build's protocol settings do not decode: " + env.error());
    long port = env->connection.port;
    std::filesystem::path key_path = QUILL_DEV_PRIVATE_KEY;
    std::filesystem::path data_dir = QUILL_SERVER_DATA_DIR;
    std::optional<std::filesystem::path> launcher_image_path;

    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) return usage("missing value for " + std::string(option));
        const std::string value = argv[++i];
        if (option == "--port") {
            try {
                port = std::stol(value);
            } catch (const std::exception&) {
                return usage("not a port: " + value);
            }
            if (port < 0 || port > 65535) return usage("not a port: " + value);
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
