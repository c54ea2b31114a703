// Runs check_client_updates once through the command layer, as the interface calls it, with the
// arguments read from a file (a 5,000-file catalogue is too long for one command-line argument),
// and prints its answer on stdout. Timed from outside by bench/verify_build.sh.
//   bench_verify_build ARGS_JSON_FILE

#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include "commands/dispatcher.hpp"

using namespace quill;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_verify_build ARGS_JSON_FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream args;
    args << in.rdbuf();
    commands::Dispatcher dispatcher({});
    std::promise<commands::CommandReply> done;
    auto reply = done.get_future();
    dispatcher.dispatch("check_client_updates", args.str(),
                        [&done](commands::CommandReply r) { done.set_value(std::move(r)); });
    const auto answer = reply.get();
    if (!answer) {
        std::cerr << answer.error().message << '\n';
        return 1;
    }
    std::cout << answer->dump() << '\n';
    return 0;
}
