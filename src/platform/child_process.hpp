#pragma once
// A started program whose standard output comes to the launcher through a pipe, and facts about
// the processes around it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <utility>

#include "common/error.hpp"

namespace quill::platform {

using ProcessId = std::uint32_t;

// The launcher's (read) end of a started program's standard output; closed when it goes.
class OutputPipe {
public:
    using Native = std::intptr_t;
    static constexpr Native kInvalid = -1;

    OutputPipe() = default;
    explicit OutputPipe(Native handle) : handle_(handle) {}
    OutputPipe(OutputPipe&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)) {}
    OutputPipe& operator=(OutputPipe&& other) noexcept;
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;
    ~OutputPipe();

    bool valid() const { return handle_ != kInvalid; }
    void close();
    // One read; 0 at the end of the stream (the program and everything it started closed it).
    Result<std::size_t> read(std::span<std::uint8_t> into);

private:
    Native handle_ = kInvalid;
};

// A started program and the read end of its standard output. Dropped without a wait, the program
// goes on running on its own (on Linux a detached thread reaps it, so no zombie is left behind).
class ChildProcess {
public:
    // What each system keeps of a started program: its own, in its child_process.cpp.
    struct State;

    explicit ChildProcess(std::unique_ptr<State> state);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    ProcessId id() const;
    // Hands the output's read end over (to a relay thread); the object keeps an empty one.
    OutputPipe take_output();
    // Waits until the program has ended; its exit code (a signal's number + 128 on Linux).
    Result<int> wait();

private:
    std::unique_ptr<State> state_;
};

// Starts `program` (the path used as it is) for the player (platform/player_start.hpp: with the
// player's rights, or not at all) without arguments and without a console window, with the
// launcher's environment and working folder, its standard output on a pipe the launcher holds,
// standard input and error inherited and no other descriptor or handle.
Result<ChildProcess> start_as_player(const std::filesystem::path& program);

// Whether `candidate` is `root` or started (directly or further down) by it, as far as the
// system's parent links tell now. False when either cannot be looked up.
bool is_same_or_descendant(ProcessId candidate, ProcessId root);

// This process's id.
ProcessId current_process_id();

}  // namespace quill::platform
