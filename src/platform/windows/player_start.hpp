#pragma once
// Starting a program for the player on Windows (platform/player_start.hpp): directly when the
// launcher is not elevated, otherwise with the desktop shell's process as the program's parent, so
// that it takes the shell's token (and its handles, so what it inherits is copied into the shell
// first).

#include <windows.h>

#include <filesystem>
#include <string>

#include "common/error.hpp"
#include "platform/child_process.hpp"
#include "platform/player_start.hpp"
#include "platform/windows/handle.hpp"

namespace quill::platform::windows {

// The facts now: the process token's elevation and the desktop shell's window.
PlayerStartFacts player_start_facts();

// The parent a program for the player is started under, by player_start_way over `facts`: none
// (an empty handle) for a direct start, the shell's process, or the refusal.
Result<Handle> player_parent(PlayerStartFacts facts = player_start_facts());

// What a started program gets as its standard handles (null: none). The caller keeps them. Input
// and error go along when they can be handed over; the output must, or nothing is started.
struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

struct StartedProcess {
    Handle process;
    DWORD id = 0;
};

// CreateProcessW of `application` with the command line `line` and CREATE_NO_WINDOW, inheriting
// exactly `handles`. With a `parent` (opened with PROCESS_CREATE_PROCESS | PROCESS_DUP_HANDLE) the
// program is that process's child and runs with its token.
Result<StartedProcess> create_process(const std::wstring& application, std::wstring line, const StandardHandles& handles,
                                      HANDLE parent);

// The starter with its output on a pipe, under `parent` (null: directly): `start_as_player` with
// the parent player_parent chose, and the tests' way to give it a stand-in shell.
Result<ChildProcess> start_with_output_pipe(const std::filesystem::path& program, HANDLE parent);

}  // namespace quill::platform::windows
