// launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR]
//
// The reference launcher server for development and tests. With no options it serves the
// development setup this build was sealed with: the configured port, the development key pair from
// the build tree and the sample data in server/data. --port 0 picks a free port. Once listening it
// prints "listening on 127.0.0.1:PORT" on stdout.

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include "config/config_state.hpp"
#include "launcher_server.hpp"
#include "quill_build_settings.hpp"

using namespace quill;

namespace {

int usage(const std::string& problem) {
    std::cerr << "launcher-server: " << problem << "\nusage: launcher-server [--port N] [--key PRIVATE_KEY.pem] [--data DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& env = config::protocol_env();
    if (!env) return usage("the build's protocol settings do not decode: " + env.error());
    long port = env->connection.port;
    std::filesystem::path key_path = QUILL_DEV_PRIVATE_KEY;
    std::filesystem::path data_dir = QUILL_SERVER_DATA_DIR;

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
        } else {
            return usage("unknown option " + std::string(option));
        }
    }

    auto key = server::ServerKey::load_pem(key_path);
    if (!key) return usage(key.error());
    server::ServerSetup setup{
        .key = std::move(*key),
        .magic_value = env->handshake.magic_value,
        .handshake_mask = build_settings::kHandshakeMask,
        .data_dir = data_dir,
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
