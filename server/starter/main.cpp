// quill-starter
//
// The starter stand-in: the program a development build carries at its starter path. Started by
// the launcher without arguments, it serves the hand-off channel once, reads the launch payload
// until the launcher closes, turns it back into the launch document and checks it, writes the
// document where tests can read it, prints a few game lines on stdout and ends after a while.
//
// Environment (for tests and development only):
//   QUILL_STARTER_CHANNEL  the channel's path instead of the build's hidden one
//   QUILL_STARTER_RECORD   where the received document goes (default: last-launch.json beside
//                          this program)
//   QUILL_STARTER_SECONDS  how long the "game" runs after the hand-off (default 10; fractions)
//
// Exit codes: 0 a launch was received and played; 1 the channel could not be served or nobody
// came; 2 a bad setting; 3 a payload that is not a launch document.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "launch_check.hpp"
#include "platform/files.hpp"
#include "platform/handoff_channel.hpp"
#include "platform/process.hpp"
#include "platform/program_io.hpp"
#include "startup/launch_texts.hpp"

using namespace quill;

namespace {

// The launcher connects within about ten seconds of the start or not at all.
constexpr auto kWaitForLauncher = std::chrono::seconds(60);
// A launch document is a few kilobytes; more is not one.
constexpr std::size_t kMaxPayload = 16u << 20;

int fail(int code, const std::string& problem) {
    std::cerr << "quill-starter: " << problem << "\n" << std::flush;
    return code;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<double> game_seconds() {
    const auto text = environment("QUILL_STARTER_SECONDS");
    if (!text) return 10.0;
    double seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error != std::errc{} || end != text->data() + text->size() || !(seconds >= 0) || seconds > 86400) {
        return std::nullopt;
    }
    return seconds;
}

std::optional<std::filesystem::path> record_path() {
    if (auto chosen = environment("QUILL_STARTER_RECORD")) return std::filesystem::path(*chosen);
    auto self = platform::current_executable();
    if (!self) return std::nullopt;
    return self->parent_path() / "last-launch.json";
}

// The build's launch texts, the channel overridden for tests.
Result<startup::LaunchTexts> revealed_texts() {
    auto texts = startup::reveal_launch_texts();
    if (texts) texts->channel_path = environment("QUILL_STARTER_CHANNEL").value_or(texts->channel_path);
    return texts;
}

std::optional<std::string> read_payload(platform::HandoffConnection& connection) {
    std::string payload;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        auto got = connection.read(buffer);
        if (!got) return std::nullopt;
        if (*got == 0) return payload;
        payload.append(reinterpret_cast<const char*>(buffer.data()), *got);
        if (payload.size() > kMaxPayload) return std::nullopt;
    }
}

// What a game prints: one line ending in CR LF, an empty one, one that is not UTF-8, one plain.
void play(double seconds) {
    std::cout << "Quillstone starter: launch document received\r\n"
              << "\n"
              << "\xff\xfe not a UTF-8 line\n"
              << "Quillstone starter: the game runs for " << seconds << " s\n"
              << std::flush;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

int main() {
    // The game lines go out as written (Windows would turn each "\n" into "\r\n").
    platform::use_binary_standard_output();
    const auto seconds = game_seconds();
    if (!seconds) return fail(2, "QUILL_STARTER_SECONDS takes a number of seconds from 0 to 86400");
    const auto record = record_path();
    if (!record) return fail(2, "no place for the record: set QUILL_STARTER_RECORD");
    const auto texts = revealed_texts();
    if (!texts) return fail(2, texts.error().message);

    std::string document;
    {
        auto listener = platform::serve_handoff_channel(texts->channel_path);
        if (!listener) return fail(1, "cannot serve " + texts->channel_path + ": " + listener.error().message);
        auto connection = listener->accept(kWaitForLauncher);
        if (!connection) return fail(1, connection.error().message);
        const auto payload = read_payload(*connection);
        if (!payload) return fail(3, "the payload could not be read whole");
        const auto decoded = server::decode_launch_payload(*payload);
        if (!decoded) return fail(3, "the payload is not base64 text");
        document = *decoded;
    }  // one launch per run: the channel goes now
    if (auto problem = server::launch_document_problem(document, texts->members)) return fail(3, *problem);
    const auto written = platform::replace_file_atomically(
        *record, std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    if (!written) return fail(1, "cannot write " + record->string() + ": " + written.error().message);
    play(*seconds);
    return 0;
}
