// What serving the embedded interface costs per request: for each file of the table, the time
// `load_asset` takes (the Brotli decode for compressed files, a copy for stored ones) against a
// plain copy of the file's bytes, which is what a cache of decoded files would still cost. Median
// of many rounds; also the sum over the files the start screen asks for.
//   bench_embedded_decode [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/embedded_content.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double median_us(int rounds, Work&& work) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[static_cast<std::size_t>(rounds / 2)];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    using namespace quill::shell;
    std::printf("%-48s %10s %10s %10s %10s\n", "file (median of rounds)", "bytes", "stored", "serve us", "copy us");
    double serve_total = 0;
    double copy_total = 0;
    for (const EmbeddedEntry& entry : embedded_entries()) {
        const auto decoded = decompress(entry);
        if (!decoded) {
            std::fprintf(stderr, "%.*s does not decode\n", static_cast<int>(entry.path.size()), entry.path.data());
            return 1;
        }
        const std::string path(entry.path);
        const double serve = median_us(rounds, [&] {
            auto asset = load_asset(embedded_entries(), path);
            if (!asset || asset->bytes.size() != entry.size) std::abort();
        });
        const double copy = median_us(rounds, [&] {
            std::string bytes = *decoded;
            if (bytes.size() != entry.size) std::abort();
        });
        serve_total += serve;
        copy_total += copy;
        std::printf("%-48s %10zu %10zu %10.1f %10.1f\n", path.c_str(), entry.size, entry.compressed.size(), serve, copy);
    }
    std::printf("%-48s %10s %10s %10.1f %10.1f\n", "every file once", "", "", serve_total, copy_total);
    return 0;
}
