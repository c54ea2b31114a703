// A program that stands where a build's starter belongs in the Windows run of the launch tests
// (which cannot start a shell script): it does what QUILL_STARTER_DOUBLE says and never serves
// the hand-off channel.
//   exit   ends at once
//   sleep  ends after a second
//   talk   writes 1 MiB of zero bytes and then "a line" on its standard output
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

int main() {
    const char* what = std::getenv("QUILL_STARTER_DOUBLE");
    const std::string_view behaviour = what == nullptr ? "exit" : what;
    if (behaviour == "sleep") std::this_thread::sleep_for(std::chrono::seconds(1));
    if (behaviour == "talk") {
        const std::vector<char> zeros(1 << 20, '\0');
        std::fwrite(zeros.data(), 1, zeros.size(), stdout);
        std::fputs("a line\n", stdout);
    }
    return 0;
}
