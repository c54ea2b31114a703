// A program that stands where a build's starter belongs in the Windows run of the launch tests
// (which cannot start a shell script): it does what QUILL_STARTER_DOUBLE says and never serves
// the hand-off channel.
//   exit   ends at once
//   sleep  ends after a second
//   talk   writes 1 MiB of zero bytes and then "a line" on its standard output
//   shell  writes "ready" once it is set up, then stays a minute (a stand-in for the desktop shell
//          that programs are started under; the test ends it)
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
    if (behaviour == "shell") {
        // The first wait sets up what waiting needs (an event of the threads library): before the
        // test takes stock of this process's handles.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(1));
    }
    if (behaviour == "talk") {
        const std::vector<char> zeros(1 << 20, '\0');
        std::fwrite(zeros.data(), 1, zeros.size(), stdout);
        std::fputs("a line\n", stdout);
    }
    return 0;
}
