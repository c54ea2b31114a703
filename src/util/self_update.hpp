#pragma once
// The launcher's replacement of its own executable. The old process saves the new image next to
// itself under a random name, starts it with "--update" and its own path, and ends; the new process
// waits until the old one has let go of its file, takes over the old path and then starts normally
// (on Windows, which keeps a program's first name, as a new process started from the old path),
// so shortcuts, the start-with-the-system entry and the next update check reach the new version.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/error.hpp"
#include "crypto/rsa.hpp"
#include "platform/files.hpp"

namespace quill::util {

// How long the new process waits for the old one, and how often it looks. Bounded, so that a file
// that can never be taken over costs half a minute, after which the launcher starts under its
// temporary name.
inline constexpr platform::WaitBounds kOldLauncherWait{std::chrono::seconds(30), std::chrono::seconds(1)};
// How long the rename onto the old path is tried again: a virus scanner may still hold the new file
// open for a moment after it was written.
inline constexpr platform::WaitBounds kRenameWait{std::chrono::seconds(5), std::chrono::milliseconds(100)};

// Ten characters drawn uniformly from A-Z, a-z and 0-9 with the secure random source, then the
// system's program suffix.
Result<std::string> temporary_launcher_name();

// Asks the shell to end its event loop with the code; false when the request cannot be delivered.
using ExitRequest = std::function<bool(int exit_code)>;

struct ReplaceSetup {
    Result<std::filesystem::path> executable;  // the running executable's full path
    ExitRequest request_exit;
    std::optional<crypto::RsaPublicKey> signing_key;  // the image must be signed with its private half
};

enum class ReplaceOutcome {
    ExitRequested,  // the new launcher runs; this one is on its way out
    Refused,        // not signed with the update-signing key: nothing saved, written to stderr
    NotSaved,       // written to stderr; this launcher goes on
    NotStarted,     // written to stderr; the saved file stays, this launcher goes on
};

// The old process's half. Fails, doing nothing, when the executable's path or folder is unknown.
// When the request to exit cannot be delivered, ends the process at once with code 0.
Result<ReplaceOutcome> replace_launcher(std::span<const std::uint8_t> image, const ReplaceSetup& setup);

struct FinishSetup {
    Result<std::filesystem::path> executable;  // the running executable: the temporary name
    platform::WaitBounds wait = kOldLauncherWait;
    platform::WaitBounds rename_wait = kRenameWait;
};

enum class FinishOutcome {
    NoExecutablePath,  // written to stderr; the process is to end
    NotOurs,           // the old path is not the launcher's own file name in this one's folder:
                       // written to stderr, nothing touched; start normally
    NoOldLauncher,     // nothing at the old path: start normally under the temporary name
    OldStillHeld,      // the old launcher did not let go in time: start normally under the temporary name
    RenameFailed,      // written to stderr; the process is to end with code 0
    Replaced,          // running from the old path now: start normally
};

// The new process's half. Only the launcher's own file (kAppId and the program suffix) in the
// running executable's folder is ever replaced: the switch is on a command line anyone can write.
FinishOutcome finish_update(const std::filesystem::path& old_path, const FinishSetup& setup);

// The old launcher's path when the arguments (the program's own path first) ask to finish an
// update: at least three of them, the second exactly "--update". Any beyond the third are ignored.
std::optional<std::filesystem::path> update_switch_path(std::span<const std::string> args);

// Process start, before anything else: finishes an update when the arguments ask for it and ends
// the process where the outcome says so; returns when the launcher is to start normally.
void finish_update_if_asked(std::span<const std::string> args, platform::WaitBounds wait = kOldLauncherWait);

}  // namespace quill::util
