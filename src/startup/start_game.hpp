#pragma once
// Starting a build for the signed-in player and staying with it until the game ends: the one-time
// session, the launch document, the starter program, the hand-off of the document to that program
// alone, the game's output, the wait. Everything outside is passed in, so tests run it without a
// network, a real starter or ten-second waits.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "config/records.hpp"
#include "packet/impl/auth_records.hpp"
#include "catalogue/records.hpp"
#include "platform/child_process.hpp"
#include "platform/handoff_channel.hpp"
#include "startup/launch_document.hpp"

namespace quill::startup {

// What the player chose: the command's arguments.
struct LaunchRequest {
    catalogue::Output output;
    config::Settings settings;
    packet::PlayerProfile profile;
    std::string server;  // "address:port", passed on unparsed
};

// The build's hidden texts, revealed by the caller.
struct LaunchTexts {
    LaunchMemberNames members;
    std::string channel_path;
    std::string starter_relative_path;
};

inline constexpr int kHandoffAttempts = 11;
// How long the call waits, after the starter has ended, for its last lines to be relayed.
inline constexpr std::chrono::milliseconds kOutputEndWait{2000};

struct LaunchDeps {
    // The session exchange for a token.
    std::function<Result<std::vector<std::uint8_t>>(std::string_view token)> create_session;
    std::function<Result<platform::ChildProcess>(const std::filesystem::path&)> start_process =
        platform::start_as_player;
    std::function<Result<platform::HandoffConnection>(std::string_view path)> open_channel =
        platform::open_handoff_channel;
    std::function<bool(platform::ProcessId candidate, platform::ProcessId root)> is_same_or_descendant =
        platform::is_same_or_descendant;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Sends one text to the interface (the caller names the event); may be called from another
    // thread after start_game has returned, so it must own what it uses.
    std::function<void(const std::string& text)> emit;
    // Writes one line (given without its end) to the error stream: the reasons behind the short
    // texts `emit` sends.
    std::function<void(const std::string& line)> report = [](const std::string& line) {
        std::cerr << (line + "\n") << std::flush;
    };
};

// Why a build's java folder cannot hold its starter: empty, absolute, or with a ".." element
// (either separator counts), which would put the started program outside the game folder.
bool java_dir_stays_inside(std::string_view java_dir);

// game_dir, java_dir and the starter's relative path joined with the system's separator, as
// written: no normalisation.
std::filesystem::path starter_path(const LaunchRequest& request, std::string_view starter_relative_path);

// True once the session was obtained, whatever happened after; false when the session exchange
// failed. Fails (before anything is sent) only for a java folder that would leave the game folder.
Result<bool> start_game(const LaunchRequest& request, const LaunchTexts& texts,
                        const LaunchDeps& deps);

}  // namespace quill::startup
