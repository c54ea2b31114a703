#include "util/self_update.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <iostream>
#include <string_view>

#include "common/utf8_path.hpp"
#include "config/app_id.hpp"
#include "platform/files.hpp"
#include "crypto/random.hpp"
#include "platform/process.hpp"
#include "util/launcher_image.hpp"

namespace quill::util {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameLength = 10;

// One line to the standard error stream, written in one piece so that lines of other threads do
// not cut into it.
void report(std::string_view prefix, std::string_view text) {
    std::cerr << (std::string(prefix) + std::string(text) + "\n") << std::flush;
}

}  // namespace

Result<std::string> temporary_launcher_name() {
    // A byte maps to a character only below 248 (four times 62), so that each character is
    // equally likely; the rest are drawn again.
    constexpr unsigned kAccepted = 256 - 256 % kAlphabet.size();
    std::string name;
    while (name.size() < kNameLength) {
        auto bytes = crypto::random_bytes(2 * kNameLength);
        if (!bytes) return std::unexpected(bytes.error());
        for (const auto b : *bytes) {
            if (b < kAccepted && name.size() < kNameLength) name += kAlphabet[b % kAlphabet.size()];
        }
    }
    return name + std::string(platform::executable_suffix());
}

Result<ReplaceOutcome> replace_launcher(std::span<const std::uint8_t> image, const ReplaceSetup& setup) {
    if (!setup.executable) return fail(ErrorKind::Unavailable, "Failed to get current exe path");
    const std::filesystem::path folder = setup.executable->parent_path();
    if (folder.empty()) return fail(ErrorKind::Unavailable, "Failed to get executable directory");

    // Whatever reached us over the network runs only if its operators signed it.
    if (auto verified = verify_launcher_image(image, setup.signing_key); !verified) {
        report("Refused new launcher: ", verified.error().message);
        return ReplaceOutcome::Refused;
    }

    auto name = temporary_launcher_name();
    if (!name) {
        report("Failed to save new launcher: ", name.error().message);
        return ReplaceOutcome::NotSaved;
    }
    const std::filesystem::path saved = folder / *name;
    if (auto r = platform::save_executable(saved, image); !r) {
        report("Failed to save new launcher: ", r.error().message);
        return ReplaceOutcome::NotSaved;
    }
    if (auto r = platform::spawn_detached(saved, {"--update", utf8_of(*setup.executable)}); !r) {
        report("Failed to start new launcher: ", r.error().message);
        return ReplaceOutcome::NotStarted;
    }
    // The new process waits for this one to end before it takes over the path.
    if (!setup.request_exit || !setup.request_exit(0)) std::exit(0);
    return ReplaceOutcome::ExitRequested;
}

FinishOutcome finish_update(const std::filesystem::path& old_path, const FinishSetup& setup) {
    if (!setup.executable) {
        report("Failed to get current exe path", "");
        return FinishOutcome::NoExecutablePath;
    }
    const auto folder_of = [](const std::filesystem::path& p) { return std::filesystem::absolute(p).lexically_normal().parent_path(); };
    const std::string own_name = std::string(config::kAppId) + std::string(platform::executable_suffix());
    if (utf8_of(old_path.filename()) != own_name || folder_of(old_path) != folder_of(*setup.executable)) {
        report("Not replacing a file that is not this launcher's: ", utf8_of(old_path));
        return FinishOutcome::NotOurs;
    }
    std::error_code ec;
    (void)std::filesystem::status(old_path, ec);
    if (ec) return FinishOutcome::NoOldLauncher;
    if (!platform::wait_until_replaceable(old_path, setup.wait)) {
        report("Gave up waiting for the old launcher to end: ", utf8_of(old_path));
        return FinishOutcome::OldStillHeld;
    }
    // The old file is gone by now (on Windows): tried again for a while rather than leaving the
    // launcher under its temporary name because something still held the new file.
    const auto deadline = std::chrono::steady_clock::now() + setup.rename_wait.limit;
    for (;;) {
        auto r = platform::rename_replacing(*setup.executable, old_path);
        if (r) break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            report("Failed to rename new executable: ", r.error().message);
            return FinishOutcome::RenameFailed;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(setup.rename_wait.interval, deadline - now));
    }
    return FinishOutcome::Replaced;
}

std::optional<std::filesystem::path> update_switch_path(std::span<const std::string> args) {
    if (args.size() < 3 || args[1] != "--update") return std::nullopt;
    return path_from_utf8(args[2]);
}

void finish_update_if_asked(std::span<const std::string> args, platform::WaitBounds wait) {
    const auto old_path = update_switch_path(args);
    if (!old_path) return;
    switch (finish_update(*old_path, FinishSetup{platform::current_executable(), wait})) {
        case FinishOutcome::NoExecutablePath: std::exit(1);
        case FinishOutcome::RenameFailed: std::exit(0);
        case FinishOutcome::NotOurs:
        case FinishOutcome::NoOldLauncher:
        case FinishOutcome::OldStillHeld: return;
        case FinishOutcome::Replaced:
            // Windows keeps the name a program was started under, the temporary one, after the
            // rename: started again from the old path, so that the start-with-the-system entry and
            // the next update check meet the launcher's own file. Linux follows the rename.
            if (const auto now = platform::current_executable(); now && now->filename() != old_path->filename()) {
                if (platform::spawn_detached(*old_path, {})) std::exit(0);
                report("Failed to start the launcher again from ", utf8_of(*old_path));
            }
            return;
    }
}

}  // namespace quill::util
