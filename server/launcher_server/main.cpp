// launcher-server [OPTIONS]                 serves launchers (service/settings.hpp lists the options)
// launcher-server players|add-user|import-users|database|builds ...   the operator's commands
//
// With no options (and no /etc/quillstone-launcher-server/server.toml) it serves the development
// setup this build was sealed with: the configured port, the development key pair from the build
// tree and the development data the build assembled from server/data, whose players are imported
// at each start into a database of this run's own (in the build tree; --state DIR keeps it in DIR
// across runs). --port 0 picks a free port. Once listening it prints "listening on ADDRESS:PORT"
// on stdout. docs/operating-the-server.md is the operator's guide.

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/config_state.hpp"
#include "operator/operator_commands.hpp"
#include "service/default_paths.hpp"
#include "service/serve.hpp"
#include "service/settings.hpp"

using namespace quill;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    server::Settings defaults;
    defaults.key = server::default_key_path();
    defaults.data = server::default_data_dir();
    if (const auto& env = config::protocol_env()) defaults.port = static_cast<std::uint16_t>(env->connection.port);

    if (!arguments.empty() && server::is_operator_command(arguments.front())) {
        return server::run_operator_command(arguments, defaults, server::source_data_dir());
    }
    const auto usage = [](std::ostream& out) {
        out << "usage: launcher-server " << server::settings_usage()
            << "\n       launcher-server players|add-user|import-users|database|builds ... (launcher-server players for more)\n";
    };
    if (arguments.size() == 1 && arguments.front() == "--help") {
        usage(std::cout);
        return 0;
    }
    auto settings = server::read_settings(arguments, defaults);
    if (!settings) {
        std::cerr << "launcher-server: " << settings.error().message << '\n';
        usage(std::cerr);
        return 2;
    }
    const auto run_database = server::default_state_dir() / ("run-" + std::to_string(::getpid()) + ".sqlite");
    return server::serve(*settings, run_database);
}
