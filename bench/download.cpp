// bench_download PORT BUILD_ID GAME_DIR RANGE_KB LOGIN PASSWORD
// Signs in at the reference server on PORT (loopback), downloads every file of BUILD_ID into
// GAME_DIR with client_update at RANGE_KB (0: no limit) and prints one line:
//   bytes=N seconds=S kib_per_s=K rss_idle_kib=I rss_peak_kib=P
// The resident figures are this process's own: before the download (idle) and its peak after.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

#include "packet/impl/auth.hpp"
#include "packet/impl/download.hpp"
#include "packet/impl/output.hpp"

using namespace quill;

namespace {

long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: bench_download PORT BUILD_ID GAME_DIR RANGE_KB LOGIN PASSWORD\n";
        return 2;
    }
    auto stream = stream::make_stream();
    if (!stream) {
        std::cerr << "no connection context in this build\n";
        return 1;
    }
    stream->host = "127.0.0.1";
    stream->port = std::stoi(argv[1]);
    auto profile = packet::try_authorize(stream, argv[5], argv[6]);
    if (!profile) {
        std::cerr << "sign-in: " << profile.error().message << '\n';
        return 1;
    }
    auto outputs = packet::fetch_outputs(stream, profile->token);
    if (!outputs) {
        std::cerr << "catalogue: " << outputs.error().message << '\n';
        return 1;
    }
    const catalogue::Output* build = nullptr;
    for (const auto& output : *outputs) {
        if (output.id == argv[2]) build = &output;
    }
    if (build == nullptr) {
        std::cerr << "no build " << argv[2] << '\n';
        return 1;
    }
    std::vector<catalogue::FileRequest> files;
    std::uint64_t bytes = 0;
    for (const auto& file : build->files) {
        files.push_back({file.download_path, file.size});
        bytes += static_cast<std::uint64_t>(file.size);
    }
    config::Settings settings;
    settings.game_dir = argv[3];
    settings.network.range_kb = std::stoi(argv[4]);
    packet::PauseRegistry pauses;
    const long idle = status_kib("VmRSS");
    const auto started = std::chrono::steady_clock::now();
    const bool done = packet::client_update(stream, *build, settings, profile->token, files, pauses, [](const Json&) {}, std::cerr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!done) {
        std::cerr << "download answered false\n";
        return 1;
    }
    std::cout << "bytes=" << bytes << " seconds=" << seconds << " kib_per_s=" << static_cast<double>(bytes) / 1024.0 / seconds
              << " rss_idle_kib=" << idle << " rss_peak_kib=" << status_kib("VmHWM") << std::endl;
    return 0;
}
