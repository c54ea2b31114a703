// bench_catalogue_decoder MEMBERS [plain]: decodes one catalogue document (a build's members and
// MEMBERS more distinct ones, as a hostile server's catalogue bomb sends) the way the launcher
// does (parse_output: the duplicate-checking parse, then the record), RUNS times (environment
// QUILL_BENCH_RUNS, default 5). With "plain" it times nlohmann's own parse of the same text
// instead, the reference. Prints "members N", "median_ms X", "ns_per_member Y" and
// "peak_rss_kb_above_start Z" (the process's peak resident memory less what it held before).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "packet/impl/output_reply.hpp"

namespace {

long peak_rss_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string document(std::size_t members) {
    std::string text =
        R"({"id":"alpha","build":7,"dir_name":"Build-alpha","main":false,"title":"t","description":"d","server_status":true,)"
        R"("space":12,"client_servers":[],"startup_args":{"jvm":[],"client":[]},"java_dir":"java","class_path":[],)"
        R"("main_class":"a.B","verify_components":{"dirs":[],"files":[]},"files":[])";
    text.reserve(text.size() + members * 16);
    for (std::size_t i = 0; i < members; ++i) text += ",\"m" + std::to_string(i) + "\":0";
    return text + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_catalogue_decoder MEMBERS [plain]\n";
        return 2;
    }
    const std::size_t members = std::strtoul(argv[1], nullptr, 10);
    const bool plain = argc > 2 && std::string(argv[2]) == "plain";
    const char* runs_text = std::getenv("QUILL_BENCH_RUNS");
    const int runs = std::max(1, runs_text ? std::atoi(runs_text) : 5);
    const std::string text = document(members);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const long start_rss = peak_rss_kb();
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (plain) {
            const auto parsed = nlohmann::json::parse(text);
            if (!parsed.is_object()) return 1;
        } else {
            const auto output = quill::packet::parse_output(bytes);
            if (!output || output->id != "alpha") {
                std::cerr << "bench_catalogue_decoder: the document did not decode\n";
                return 1;
            }
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(times);
    const double median = times[times.size() / 2];
    std::cout << "members " << members << "\nmedian_ms " << median << "\nns_per_member " << median * 1e6 / double(members + 15)
              << "\npeak_rss_kb_above_start " << (peak_rss_kb() - start_rss) << std::endl;
    return 0;
}
