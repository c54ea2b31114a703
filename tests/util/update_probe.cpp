// A stand-in launcher for the self-replacement tests. It handles its arguments as process start
// does and then, where the launcher would open its window, appends "started PATH" (the path it runs
// from) to the file named by QUILL_PROBE_LOG. After that, by its arguments:
//   --replace-with IMAGE [--exit-refused]  the old launcher's half with IMAGE's bytes; the exit
//                                          request is delivered (the probe ends 300 ms later, as an
//                                          event loop winding down would) or refused
//   --linger MS                            stays alive for MS milliseconds, doing nothing

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "util/launcher_image.hpp"
#include "util/self_update.hpp"

using namespace quill;

namespace {

void log_line(const std::string& line) {
    const char* log = std::getenv("QUILL_PROBE_LOG");
    if (log == nullptr) return;
    std::ofstream(log, std::ios::app) << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // A short poll keeps the tests quick; the waiting itself is the product's.
    util::finish_update_if_asked(args, {std::chrono::seconds(20), std::chrono::milliseconds(50)});

    const auto self = platform::current_executable();
    log_line("started " + (self ? self->string() : "?"));

    if (args.size() >= 3 && args[1] == "--linger") {
        // Let go of the test runner's output, which it reads until every writer has closed it.
#ifdef _WIN32
        const char* nowhere = "NUL";
#else
        const char* nowhere = "/dev/null";
#endif
        (void)std::freopen(nowhere, "w", stdout);
        (void)std::freopen(nowhere, "w", stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(args[2])));
        return 0;
    }
    if (args.size() >= 3 && args[1] == "--replace-with") {
        auto image = platform::read_file(args[2]);
        if (!image) return 2;
        const bool refuse_exit = args.size() >= 4 && args[3] == "--exit-refused";
        bool exit_requested = false;
        const util::ReplaceSetup setup{self, [&](int code) {
                                           log_line("exit requested " + std::to_string(code));
                                           exit_requested = true;
                                           return !refuse_exit;
                                       },
                                       util::update_signing_key()};
        auto replaced = util::replace_launcher(image->bytes, setup);
        if (!replaced) {
            log_line("failed " + replaced.error().message);
            return 1;
        }
        if (exit_requested) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            log_line("old ended");
        } else {
            log_line("kept running");
        }
    }
    return 0;
}
