#include "startup/start_game.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "common/utf8_path.hpp"
#include "platform/files.hpp"
#include "startup/launch_payload.hpp"
#include "startup/output_relay.hpp"

namespace quill::startup {
namespace {

// Connects to the channel up to kHandoffAttempts times, a second apart. A channel served by a
// process other than the started program (or one it started) gets nothing: the session in the
// document is for this launch's program alone, so such a peer counts as a failed attempt. Fails
// with the last attempt's reason.
Result<platform::HandoffConnection> connect_to_started(const LaunchTexts& texts, platform::ProcessId started,
                                                       const LaunchDeps& deps) {
    Error last;
    for (int attempt = 1; attempt <= kHandoffAttempts; ++attempt) {
        auto channel = deps.open_channel(texts.channel_path);
        if (!channel) {
            last = channel.error();
        } else if (auto peer = channel->peer_process(); !peer) {
            last = peer.error();
        } else if (!deps.is_same_or_descendant(*peer, started)) {
            last = Error{ErrorKind::NotConnected, "the channel is served by process " + std::to_string(*peer) +
                                                      ", which is not the started program nor one it started"};
        } else {
            return std::move(*channel);
        }
        if (attempt < kHandoffAttempts) deps.sleep(std::chrono::seconds(1));
    }
    return std::unexpected(last);
}

// Runs `work` on a thread of its own that is not joined: a program the game started may hold the
// output open past the game's own end. False when no thread could start.
bool on_own_thread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (...) {
        return false;
    }
}

// The output is always read to its end, never closed early: a closed pipe kills the game at its
// next line. Without a thread of its own the drain runs here, which holds this call until the
// output ends, never the rest of the launcher. The flag answered is set when the output has ended.
std::shared_ptr<std::atomic<bool>> follow_output(platform::OutputPipe output, bool debug, const LaunchDeps& deps) {
    auto pipe = std::make_shared<platform::OutputPipe>(std::move(output));
    auto ended = std::make_shared<std::atomic<bool>>(false);
    ReadOutput read = [pipe](std::span<std::uint8_t> into) { return pipe->read(into); };
    const bool running = on_own_thread([read, ended, debug, emit = deps.emit] {
        if (debug) {
            relay_game_output(read, emit);
        } else {
            drain_game_output(read);
        }
        *ended = true;
    });
    if (!running) {
        drain_game_output(read);
        *ended = true;
    }
    return ended;
}

// Once the starter has ended, its last lines are still on their way through the relay: they go out
// before the call answers, unless a program it started keeps the output open (then the relay goes
// on alone). A flag polled in short steps: this runs once per game.
void wait_for_output_end(const std::atomic<bool>& ended) {
    const auto give_up = std::chrono::steady_clock::now() + kOutputEndWait;
    while (!ended && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

bool java_dir_stays_inside(std::string_view java_dir) {
    if (java_dir.empty() || java_dir.front() == '/' || java_dir.front() == '\\') return false;
    if (java_dir.size() >= 2 && java_dir[1] == ':') return false;  // a drive letter on Windows
    std::size_t start = 0;
    while (start <= java_dir.size()) {
        const auto end = java_dir.find_first_of("/\\", start);
        const auto element = java_dir.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (element == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

std::filesystem::path starter_path(const LaunchRequest& request, std::string_view starter_relative_path) {
    const char separator = platform::path_separator();
    std::string path = request.settings.game_dir;
    path += separator;
    path += request.output.java_dir;
    path += separator;
    path += starter_relative_path;
    // UTF-8 throughout: a narrow path would go through the ANSI code page on Windows.
    return path_from_utf8(path);
}

Result<bool> start_game(const LaunchRequest& request, const LaunchTexts& texts,
                        const LaunchDeps& deps) {
    if (!java_dir_stays_inside(request.output.java_dir)) {
        return fail(ErrorKind::InvalidData, "Game not started: the build's java_dir leads outside its game folder");
    }
    auto session = deps.create_session(request.profile.token);
    if (!session) {
        deps.report("session not created: " + session.error().message);
        deps.emit("session not created");
        return false;
    }
    const std::string payload = encode_launch_document(build_launch_document(
        texts.members, request.output, request.settings, request.profile, request.server, *session));

    auto started = deps.start_process(starter_path(request, texts.starter_relative_path));
    // Nothing was started, so nobody may have the document: no channel, no waiting.
    if (!started) {
        deps.report("Game not started: " + started.error().message);
        deps.emit(started.error().message);
        return true;
    }
    auto channel = connect_to_started(texts, started->id(), deps);
    if (!channel) {
        deps.report("fail connection to process: " + channel.error().message);
        deps.emit("fail connection to process");
        // The program runs on without its document; its output is read all the same.
        follow_output(started->take_output(), false, deps);
        return true;
    }
    // The game goes on whether or not the document arrived whole; its own starter reports that.
    (void)channel->write_all(std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    (void)channel->close();

    const auto output_ended = follow_output(started->take_output(), request.settings.debug, deps);
    (void)started->wait();
    wait_for_output_end(*output_ended);
    return true;
}

}  // namespace quill::startup
