#pragma once
// A helper program a test starts, watches and ends: its standard output comes to the test through
// a pipe (or stays the test's own), and it can be waited for or killed at any moment. Killed and
// reaped when the object goes, whatever happened before.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::test {

// A program built beside the running test program (the build puts its helpers in the same folder),
// found by its file name; a path every build's own system can start.
std::filesystem::path beside_this_program(std::string_view file_name);

class HelperProcess {
public:
    enum class Output { Pipe, Inherit };

    // Starts `program` with `args` and the test's environment; started() tells whether it ran.
    HelperProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                  Output output = Output::Pipe);
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess();

    bool started() const;

    // Reads the piped output until it holds a whole line or `limit` passes; the text read so far
    // (empty when the program ended first without a word).
    std::string read_line(std::chrono::milliseconds limit);

    // Kills the program at once (SIGKILL; TerminateProcess on Windows) and reaps it; true when it
    // was still running until then.
    bool kill();

    // Waits for the program to end by itself; its exit code, nullopt when it did not end normally.
    std::optional<int> wait();

private:
    std::intptr_t process_ = -1;  // the pid here, the process handle on Windows
    std::intptr_t output_ = -1;   // the read end of the output pipe
    std::string seen_;
};

}  // namespace quill::test
